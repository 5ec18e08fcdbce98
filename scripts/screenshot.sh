#!/usr/bin/env bash
# Meets tamsa as a first-time user does and keeps a picture of it: under a virtual display, on a fresh
# private embedded server, it waits for "选择帐套", chooses "演示帐套(服装版)", logs in as 系统管理员 with the
# empty password, by keys alone, and saves a screenshot of the maximised main window.
#   scripts/screenshot.sh [--goods] [OUT.png]   (default build/screenshots/main.png; TAMSA_BUILD_DIR picks the build)
# With --goods it then opens "基本资料" > "货品资料" from the menu and saves the goods list beside OUT as
# goods-list.png, and the goods dialog of its first goods (F3) as goods-dialog.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TAMSA_BUILD_DIR:-build}
goods=
if [ "${1:-}" = --goods ]; then
    goods=1
    shift
fi
out=$(realpath -m "${1:-$build/screenshots/main.png}")
out_dir=$(dirname "$out")
mkdir -p "$out_dir"
. scripts/lib/desktop.sh

start_tamsa_logged_in
import -window root "$out"
echo "screenshot: $out"

if [ -n "$goods" ]; then
    focus_window "$main"
    # "基本资料(&B)": 供应商资料, 客户资料, 仓库资料, the colour and size sub-menu, then 货品资料.
    xdotool key --delay 150 alt+b Down Down Down Down Return
    list=$(wait_window 货品资料 60)
    sleep 2
    import -window root "$out_dir/goods-list.png"
    echo "screenshot: $out_dir/goods-list.png"
    focus_window "$list"
    xdotool key F3
    dialog=$(wait_window 货品资料编辑 30)
    sleep 1
    import -window root "$out_dir/goods-dialog.png"
    echo "screenshot: $out_dir/goods-dialog.png"
    focus_window "$dialog"
    xdotool key Escape
    sleep 0.5
    focus_window "$list"
    xdotool key Escape
    sleep 1
fi

quit_tamsa
