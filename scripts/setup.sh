#!/usr/bin/env bash
# Installs every Debian 12 package Tamsa needs to build, run and test.
# Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build ccache pkg-config git
    clang clang-format clang-tidy libclang-rt-14-dev lld
    # Qt and the GUI
    qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev fonts-noto-cjk fonts-wqy-zenhei
    qt6-translations-l10n
    # database
    postgresql-15 postgresql-client-15 libpq-dev libsqlite3-dev
    # libraries
    libsodium-dev liblzo2-dev libcurl4-openssl-dev libxlsxwriter-dev libzint-dev libminizip-dev libfreexl-dev
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    dante-server microsocks tinyproxy unzip poppler-utils zbar-tools
    # the screenshot script: a virtual display, a window manager, keys and clicks from outside, a camera
    xvfb openbox xdotool imagemagick
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Proxy servers are used by the tests only; keep their services from starting on install.
policy=/usr/sbin/policy-rc.d
added_policy=0
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null
    "${sudo[@]}" chmod 755 "$policy"
    added_policy=1
fi
trap '[ $added_policy -eq 1 ] && "${sudo[@]}" rm -f "$policy"' EXIT
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
