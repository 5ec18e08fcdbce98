# Sourced by the scripts that use tamsa under a virtual display as a person does (screenshot.sh, gui-walk.sh):
# set-up and build, a fresh private embedded server, Xvfb with a window manager, tamsa started and logged in to
# the demo set by keys alone, and clean-up on exit. The program is driven from outside with xdotool; it has no
# hooks for this. Expects: build (the build directory) and out_dir (where pictures go) set by the caller.

scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target tamsa tamsa_release_data tamsa_title_image >/dev/null

work=$(mktemp -d /tmp/tamsa-desktop.XXXXXX)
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
    echo "$(basename "$0"): no window \"$1\" after $2 s; tamsa said:" >&2
    cat "$work/tamsa.log" >&2
    import -window root "$out_dir/failed.png" 2>/dev/null || true
    exit 1
}
focus_window() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1" 2>/dev/null || true
    sleep 0.3
}

# First start: the server is created and the demo set restored before the chooser shows. The demo set is the
# list's current row: Enter chooses it; in 用户登录 the password stays empty, Enter moves to 确定, Enter logs in.
start_tamsa_logged_in() {
    "$build/bin/tamsa" >"$work/tamsa.log" 2>&1 &
    tamsa_pid=$!
    chooser=$(wait_window 选择帐套 300)
    focus_window "$chooser"
    xdotool key Return
    login=$(wait_window 用户登录 60)
    focus_window "$login"
    xdotool key --delay 200 Return Return
    main=$(wait_window 'Tamsa管理软件' 60)
    sleep 2
}

# Leave as an operator does: close, and answer Yes to "您真的要退出系统吗？".
quit_tamsa() {
    focus_window "$main"
    xdotool key alt+F4
    sleep 1
    xdotool key Return
    for _ in $(seq 100); do kill -0 "$tamsa_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$tamsa_pid" 2>/dev/null || tamsa_pid=
}
