#!/bin/bash
# The windows that open in the middle of the screen have the middle of their whole window, title
# bar and borders included, there: the main window, the Font dialog and Customize Status Bar, under
# a real window manager that frames them. The run's first Go To dialog stands where the main
# window's settled frame puts it.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
e2e_start_window_manager
command -v xwininfo >/dev/null || { e2e_log "skipped: xwininfo is not installed"; exit 77; }

# frame_middle WINDOW: the middle of the window's frame, "x y", from the client's place on the
# screen and the frame's extents as the window manager states them; empty while it is unframed.
frame_middle()
{
    local extents x y width height left right top bottom
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
    [ -n "$extents" ] || return 0
    IFS=, read -r left right top bottom <<<"$extents"
    x=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *//p')
    y=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')
    width=$(xwininfo -id "$1" | sed -n 's/.*Width: *//p')
    height=$(xwininfo -id "$1" | sed -n 's/.*Height: *//p')
    echo "$((x - left + (width + left + right - 1) / 2)) $((y - top + (height + top + bottom - 1) / 2))"
}

# expect_centred TITLE: the window's frame settles with its middle on the screen's (1280x1024,
# no panels), give or take a pixel of rounding.
expect_centred()
{
    local window=$E2E_WINDOW middle="" tries=0 mx my
    while :; do
        middle=$(frame_middle "$window")
        if [ -n "$middle" ]; then
            read -r mx my <<<"$middle"
            [ "$mx" -ge 638 ] && [ "$mx" -le 640 ] && [ "$my" -ge 510 ] && [ "$my" -le 512 ] && break
        fi
        [ "$tries" -ge 50 ] && e2e_fail "\"$1\" has its frame's middle at ${middle:-nowhere}, not 639 511"
        sleep 0.1
        tries=$((tries + 1))
    done
    e2e_log "\"$1\" is centred with its frame: $middle"
}

# frame_rect WINDOW: the window's frame as "left top width height"; empty while it is unframed.
frame_rect()
{
    local extents left right top bottom
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
    [ -n "$extents" ] || return 0
    IFS=, read -r left right top bottom <<<"$extents"
    eval "$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: */x=/p; s/.*Absolute upper-left Y: */y=/p; s/.*Width: */width=/p; s/.*Height: */height=/p')"
    echo "$((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))"
}

e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
main=$E2E_WINDOW
expect_centred "Orv Quillet - New Text Document"

# Go To's frame: its left 3400 twips (at 96 dpi, 15 twips a pixel) left of the main window's
# right edge, its top 1200 twips above the main window's middle.
read -r main_left main_top main_width main_height <<<"$(frame_rect "$main")"
e2e_activate "$main"
e2e_key ctrl+g
e2e_wait_window "Go To Line"
go_to=$E2E_WINDOW
want_left=$(awk -v l="$main_left" -v w="$main_width" 'BEGIN { printf "%d", l + w - 3400 / 15 + 0.5 }')
want_top=$(awk -v t="$main_top" -v h="$main_height" 'BEGIN { printf "%d", t + h / 2 - 1200 / 15 + 0.5 }')
tries=0
while :; do
    rect=$(frame_rect "$go_to")
    read -r left top _ <<<"${rect:-x x}"
    [ -n "$rect" ] && [ $((left - want_left)) -ge -1 ] && [ $((left - want_left)) -le 1 ] \
        && [ $((top - want_top)) -ge -1 ] && [ $((top - want_top)) -le 1 ] && break
    [ "$tries" -ge 50 ] && e2e_fail "the first Go To's frame stands at ${rect:-nowhere}, not at $want_left $want_top (main window's frame: $main_left $main_top $main_width $main_height)"
    sleep 0.1
    tries=$((tries + 1))
done
e2e_log "the first Go To's frame is at $left $top, by the main window's frame"
e2e_key Escape
e2e_wait_no_window "Go To Line"

e2e_activate "$main"
e2e_key alt+o f
e2e_wait_window "Font"
expect_centred "Font"
e2e_key Escape
e2e_wait_no_window "Font"

# A click on the status bar's first panel opens Customize Status Bar.
e2e_activate "$main"
eval "$(xdotool getwindowgeometry --shell "$main")"
e2e_click "$main" 30 $((HEIGHT - 8))
e2e_wait_window "Customize Status Bar"
expect_centred "Customize Status Bar"
