#!/usr/bin/env bash
# Sets up, builds and starts tamsa on the settings of Connection.ini (the shipped default is "(local)").
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tamsa
exec build/bin/tamsa "$@"
