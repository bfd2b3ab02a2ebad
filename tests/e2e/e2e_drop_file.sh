#!/bin/bash
# Files dragged from another program onto the main window, where the text area does not take them
# (the status bar), open as File > Open opens them, after the save-changes prompt when the text is
# changed; the drop is taken as a copy, so the dragging program keeps its file.
# Arguments: the built program, the folder of default settings files, the drag source program.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=drag.sh
source "$(dirname "$0")/drag.sh"
e2e_setup "$1" "$2"
E2E_DRAG_SOURCE=$3
[ -x "$E2E_DRAG_SOURCE" ] || e2e_fail "no drag source at $E2E_DRAG_SOURCE"

printf 'from\nthe drop\n' >"$E2E_FILES/dropped.txt"

e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
main=$E2E_WINDOW
e2e_focus "$main"
e2e_type "changed"
eval "$(xdotool getwindowgeometry --shell "$main")"

# Onto the status bar, along the window's bottom edge, with a second file that is left alone.
drag_to $((X + WIDTH / 2)) $((Y + HEIGHT - 6)) "$E2E_FILES/dropped.txt" "$E2E_FILES/other.txt"
# Qt's copy action is 1: the dragging program keeps its file.
[ "$E2E_DROP" = "drop action 1" ] || e2e_fail "the drop ended as \"$E2E_DROP\""
e2e_wait_window "Save"
e2e_focus "$E2E_WINDOW"
e2e_key alt+n
e2e_wait_window "Orv Quillet - $E2E_FILES/dropped.txt"
[ -f "$E2E_FILES/dropped.txt" ] || e2e_fail "the dropped file is gone"
e2e_focus "$main"
e2e_key ctrl+End Return
e2e_type "and more"
e2e_key ctrl+s
e2e_open_menu alt+f
e2e_key x
e2e_wait_exit
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the program ended with status $E2E_STATUS"
e2e_expect_bytes "$E2E_FILES/dropped.txt" 'from\nthe drop\nand more\n'
e2e_log "the dropped file opened after the prompt and was saved with its own breaks"
