#!/bin/bash
# The text area leaves dragged file locations to the window, so a file dropped on the text opens
# as File > Open opens it; dragged text is still inserted into the text.
# Arguments: the built program, the folder of default settings files, the drag source program.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=drag.sh
source "$(dirname "$0")/drag.sh"
e2e_setup "$1" "$2"
E2E_DRAG_SOURCE=$3
[ -x "$E2E_DRAG_SOURCE" ] || e2e_fail "no drag source at $E2E_DRAG_SOURCE"

printf 'second\r\n' >"$E2E_FILES/second.txt"

e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
main=$E2E_WINDOW
eval "$(xdotool getwindowgeometry --shell "$main")"

# An unchanged document: no prompt.
drag_to $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) "$E2E_FILES/second.txt"
[ "$E2E_DROP" = "drop action 1" ] || e2e_fail "the drop ended as \"$E2E_DROP\""
e2e_wait_window "Orv Quillet - $E2E_FILES/second.txt"

# Dragged text goes into the text; the file keeps its CR LF when saved.
drag_to $((X + WIDTH / 2)) $((Y + HEIGHT / 3)) --text dropped words
e2e_focus "$main"
e2e_key ctrl+s
e2e_open_menu alt+f
e2e_key x
e2e_wait_exit
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the program ended with status $E2E_STATUS"
grep -q 'dropped words' "$E2E_FILES/second.txt" || e2e_fail "the dragged text was not inserted: $(od -c "$E2E_FILES/second.txt")"
e2e_log "a file dropped on the text opened; dropped text was inserted"
