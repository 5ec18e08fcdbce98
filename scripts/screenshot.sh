#!/usr/bin/env bash
# Meets tamsa as a first-time user does and keeps a picture of it: under a virtual display, on a fresh
# private embedded server, it waits for "选择帐套", chooses "演示帐套(服装版)", logs in as 系统管理员 with the
# empty password and saves a screenshot of the maximised main window.
#   scripts/screenshot.sh [--goods] [OUT.png]   (default build/screenshots/main.png; TAMSA_BUILD_DIR picks the build)
# With --goods it then opens "基本资料" > "货品资料" from the menu and saves the goods list beside OUT as
# goods-list.png, and the goods dialog of its first goods (F3) as goods-dialog.png.
# The program is driven from outside with xdotool, as a person would; it has no hooks for this.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TAMSA_BUILD_DIR:-build}
goods=
if [ "${1:-}" = --goods ]; then
    goods=1
    shift
fi
out=$(realpath -m "${1:-$build/screenshots/main.png}")
mkdir -p "$(dirname "$out")"

scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target tamsa tamsa_release_data tamsa_title_image >/dev/null

work=$(mktemp -d /tmp/tamsa-screenshot.XXXXXX)
chmod 755 "$work" # the embedded server runs as postgres when we are root
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run TAMSA_LOCAL_DIR=$work/server
unset TAMSA_CONNECTION_INI TAMSA_DATA_DIR QT_QPA_PLATFORM
mkdir -m 700 "$XDG_RUNTIME_DIR"

pids=()
tamsa_pid=
cleanup() {
    # tamsa stops its own server when it ends; if it had to be killed, stop the server here.
    [ -n "$tamsa_pid" ] && kill "$tamsa_pid" 2>/dev/null && sleep 1
    if [ -f "$TAMSA_LOCAL_DIR/pgdata/postmaster.pid" ]; then
        pg_ctl=/usr/lib/postgresql/15/bin/pg_ctl
        if [ "$(id -u)" -eq 0 ]; then
            runuser -u postgres -- "$pg_ctl" -D "$TAMSA_LOCAL_DIR/pgdata" -m fast stop >/dev/null 2>&1 || true
        else
            "$pg_ctl" -D "$TAMSA_LOCAL_DIR/pgdata" -m fast stop >/dev/null 2>&1 || true
        fi
    fi
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

"$build/bin/tamsa" >"$work/tamsa.log" 2>&1 &
tamsa_pid=$!

# The id of a visible window with exactly this caption, or nothing after $2 seconds.
find_window() {
    local ids
    for _ in $(seq "$(($2 * 4))"); do
        ids=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)
        [ -n "$ids" ] && { echo "${ids%%$'\n'*}"; return 0; }
        sleep 0.25
    done
    return 1
}
# The same, or the end of the script with what tamsa said and a picture of the screen.
wait_window() {
    find_window "$1" "$2" && return 0
    echo "screenshot: no window \"$1\" after $2 s; tamsa said:" >&2
    cat "$work/tamsa.log" >&2
    import -window root "${out%.png}-failed.png" 2>/dev/null || true
    exit 1
}

# First start: the server is created and the demo set restored before the chooser shows.
chooser=$(wait_window 选择帐套 300)
sleep 1
# The demo set is the first row of the list, under the chooser's banner: a double click chooses it.
for _ in 1 2 3; do
    xdotool mousemove --window "$chooser" 120 80 click --repeat 2 --delay 80 1
    find_window 用户登录 10 >/dev/null && break
done
login=$(wait_window 用户登录 60)
xdotool windowactivate --sync "$login" 2>/dev/null || xdotool windowfocus --sync "$login"
sleep 0.3
# The password field has the focus and stays empty; Tab reaches 确定.
xdotool key --delay 100 Tab space
main=$(wait_window 'Tamsa管理软件' 60)
sleep 2
import -window root "$out"
echo "screenshot: $out"

if [ -n "$goods" ]; then
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    # "基本资料(&B)": 供应商资料, 客户资料, 仓库资料, the colour and size sub-menu, then 货品资料.
    xdotool key --delay 150 alt+b Down Down Down Down Return
    list=$(wait_window 货品资料 60)
    sleep 2
    import -window root "$(dirname "$out")/goods-list.png"
    echo "screenshot: $(dirname "$out")/goods-list.png"
    xdotool windowactivate --sync "$list" 2>/dev/null || true
    xdotool key F3
    dialog=$(wait_window 货品资料编辑 30)
    sleep 1
    import -window root "$(dirname "$out")/goods-dialog.png"
    echo "screenshot: $(dirname "$out")/goods-dialog.png"
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    xdotool key Escape
    sleep 0.5
    xdotool windowactivate --sync "$list" 2>/dev/null || true
    xdotool key Escape
    sleep 1
fi

# Leave as an operator does: close, and answer Yes to "您真的要退出系统吗？".
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key alt+F4
sleep 1
xdotool key Return
for _ in $(seq 100); do kill -0 "$tamsa_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$tamsa_pid" 2>/dev/null || tamsa_pid=
