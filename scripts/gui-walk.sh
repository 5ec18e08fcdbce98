#!/usr/bin/env bash
# Walks the whole main menu as a keyboard user would: under a virtual display, on a fresh embedded server and the
# demo set, it opens every enabled menu item (sub-menus included) with the arrows and Enter, keeps a picture of
# what opened, and closes it with Esc. It fails when an item opens an error ("错误", "警告") or nothing at all,
# or when Esc does not close what opened.
#   scripts/gui-walk.sh [OUT_DIR]   (default build/screenshots/walk; TAMSA_BUILD_DIR picks the build)
# Pictures are OUT_DIR/MM-KK[-SS].png (menu, item, sub-menu item), and OUT_DIR/walk.txt lists what each opened.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TAMSA_BUILD_DIR:-build}
out_dir=$(realpath -m "${1:-$build/screenshots/walk}")
rm -rf "$out_dir"
mkdir -p "$out_dir"
. scripts/lib/desktop.sh

start_tamsa_logged_in
report=$out_dir/walk.txt
: >"$report"
failures=0

# The visible windows of tamsa, one id a line.
windows() { xdotool search --onlyvisible --class tamsa 2>/dev/null | sort || true; }
is_menu() { xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q 'MENU'; }
# The newest menu pop-up on screen.
menu_popup() {
    local id last=
    for id in $(windows); do is_menu "$id" && last=$id; done
    echo "$last"
}
popup_x() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $4}'; }
# What a pop-up shows, as a hash: a picture of its part of the screen (a pop-up's own window cannot be read).
popup_hash() {
    local geometry
    geometry=$(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {printf "%sx%s+%s+%s", w, h, x, y}')
    { import -window root -crop "$geometry" png:- 2>/dev/null || true; } | md5sum | cut -d' ' -f1
}
# Esc while a menu is open; one more would close the main window and ask whether to quit.
close_menus() {
    for _ in 1 2 3 4; do
        [ -z "$(menu_popup)" ] && return 0
        xdotool key Escape
        sleep 0.2
    done
}

# Opens top-level menu $1 (0: 系统维护) and goes $2 items down; with $3, opens that item's sub-menu and goes $3
# down in it.
point_at() {
    close_menus
    focus_window "$main"
    xdotool key alt+s
    sleep 0.3
    for _ in $(seq "$1"); do xdotool key Right; done
    for _ in $(seq "$2"); do xdotool key Down; done
    if [ -n "${3:-}" ]; then
        xdotool key Right
        sleep 0.3
        for _ in $(seq "$3"); do xdotool key Down; done
    fi
    sleep 0.3
}

fail() {
    echo "FAIL $*" | tee -a "$report" >&2
    failures=$((failures + 1))
}

# Enter on the item pointed at; what opened is pictured and closed with Esc. Sets opened_submenu when a sub-menu
# opened instead.
open_item() {
    local label=$1 before new id name
    opened_submenu=
    no_enabled_item=
    before=$(windows)
    xdotool key Return
    new=
    for _ in $(seq 40); do
        sleep 0.25
        new=$(comm -13 <(echo "$before") <(windows))
        [ -n "$new" ] && break
    done
    if [ -z "$new" ]; then
        # A menu still open took the Enter without an item to run: none of its items is enabled.
        if [ -n "$(menu_popup)" ]; then
            echo "$label: (no enabled item)" >>"$report"
            no_enabled_item=1
        else
            fail "$label: nothing opened"
        fi
        return
    fi
    sleep 1.5 # let it lay out and read its data
    new=$(comm -13 <(echo "$before") <(windows))
    for id in $new; do
        if is_menu "$id"; then
            opened_submenu=1
            return
        fi
    done
    import -window root "$out_dir/$label.png" 2>/dev/null || true
    for id in $new; do
        name=$(xdotool getwindowname "$id" 2>/dev/null || true)
        case "$name" in
        错误 | 警告) fail "$label: \"$name\" (picture $label.png)" ;;
        *) echo "$label: $name" >>"$report" ;;
        esac
    done
    # Esc closes, most recent first; a question on the way ("您真的要退出系统吗？") is answered No by Esc too.
    for _ in $(seq 6); do
        [ -z "$(comm -13 <(echo "$before") <(windows))" ] && return
        focus_window "$(comm -13 <(echo "$before") <(windows) | tail -1)"
        xdotool key Escape
        sleep 0.7
    done
    fail "$label: Esc left $(comm -13 <(echo "$before") <(windows) | xargs -r -n1 xdotool getwindowname | tr '\n' ' ')"
    pkill -f "$build/bin/tamsa" 2>/dev/null || true
    exit 1
}

menu=0
first_x=
while :; do
    point_at "$menu" 0
    popup=$(menu_popup)
    [ -z "$popup" ] && { fail "menu $menu did not open"; break; }
    x=$(popup_x "$popup")
    if [ "$menu" -gt 0 ] && [ "$x" = "$first_x" ]; then break; fi # Right wrapped to the first menu
    [ "$menu" -eq 0 ] && first_x=$x
    item=0
    seen=()
    while :; do
        point_at "$menu" "$item"
        hash=$(popup_hash "$(menu_popup)")
        [[ " ${seen[*]} " == *" $hash "* ]] && break # Down wrapped to the first item
        seen+=("$hash")
        label=$(printf '%02d-%02d' "$menu" "$item")
        open_item "$label"
        [ -n "$no_enabled_item" ] && break
        if [ -n "$opened_submenu" ]; then
            sub=0
            subseen=()
            while :; do
                point_at "$menu" "$item" "$sub"
                hash=$(popup_hash "$(menu_popup)")
                [[ " ${subseen[*]} " == *" $hash "* ]] && break
                subseen+=("$hash")
                open_item "$(printf '%s-%02d' "$label" "$sub")"
                [ -n "$no_enabled_item" ] && break
                sub=$((sub + 1))
            done
        fi
        item=$((item + 1))
    done
    menu=$((menu + 1))
done
close_menus

opened=$(grep -vc '^FAIL\|(no enabled item)' "$report" || true)
echo "gui-walk: $opened windows opened and closed by keys, $failures failures; pictures and list in $out_dir"
quit_tamsa
[ "$failures" -eq 0 ]
