#!/bin/bash
# Under a window manager, the help window opens centred on the main window, and Esc or its Close
# button closes it.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
e2e_start_window_manager
main_title="Orv Quillet - New Text Document"
help_title="Orv Quillet Help"

# centre WINDOW: the middle of the window on the screen, as "x y".
centre()
{
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
}

open_help()
{
    e2e_activate "$main"
    e2e_wait_active "$main_title"
    e2e_key alt+h h
    e2e_wait_window "$help_title"
    help=$E2E_WINDOW
    e2e_wait_active "$help_title"
}

e2e_start
e2e_wait_window "$main_title"
main=$E2E_WINDOW
# The main window is moved away from the screen's middle, so a centred help window shows it.
xdotool windowmove --sync "$main" 20 40
open_help
read -r main_x main_y <<<"$(centre "$main")"
read -r help_x help_y <<<"$(centre "$help")"
if [ $((main_x - help_x)) -gt 30 ] || [ $((help_x - main_x)) -gt 30 ] \
    || [ $((main_y - help_y)) -gt 30 ] || [ $((help_y - main_y)) -gt 30 ]; then
    e2e_fail "the help window's middle is at $help_x,$help_y, the main window's at $main_x,$main_y"
fi

e2e_log "Esc closes the help window"
e2e_key Escape
e2e_wait_no_window "$help_title"

e2e_log "its Close button closes it"
open_help
eval "$(xdotool getwindowgeometry --shell "$help")"
# The button stands in the bottom right corner.
e2e_click "$help" $((WIDTH - 50)) $((HEIGHT - 22))
e2e_wait_no_window "$help_title"
