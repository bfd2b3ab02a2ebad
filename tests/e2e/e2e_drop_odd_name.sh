#!/bin/bash
# A file whose name is not UTF-8, dragged from another program as a file manager offers it (the
# name's bytes percent-encoded), opens by that name; its text, UTF-8 with a stray byte, reads as
# UTF-8, and Save writes back into that same file, the stray byte kept, with no second file beside.
# Arguments: the built program, the folder of default settings files, the drag source program.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=drag.sh
source "$(dirname "$0")/drag.sh"
e2e_setup "$1" "$2"
E2E_DRAG_SOURCE=$3
[ -x "$E2E_DRAG_SOURCE" ] || e2e_fail "no drag source at $E2E_DRAG_SOURCE"

odd="$E2E_FILES/$(printf 'caf\351.txt')"
printf 'caf\303\251 \351t\303\251\n' >"$odd"

e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
main=$E2E_WINDOW
eval "$(xdotool getwindowgeometry --shell "$main")"
drag_to $((X + WIDTH / 2)) $((Y + HEIGHT - 6)) "$odd"
[ "$E2E_DROP" = "drop action 1" ] || e2e_fail "the drop ended as \"$E2E_DROP\""
# The title shows the odd byte as a mark, whatever mark the window manager is given.
tries=0
until xdotool search --onlyvisible --name "^Orv Quillet - .*/caf.*[.]txt$" >/dev/null 2>&1; do
    [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "the dropped file did not open"
    sleep 0.1
    tries=$((tries + 1))
done
e2e_focus "$main"
e2e_key ctrl+End
e2e_type "!"
e2e_key ctrl+s
e2e_open_menu alt+f
e2e_key x
e2e_wait_exit
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the program ended with status $E2E_STATUS"
e2e_expect_bytes "$odd" 'caf\303\251 \351t\303\251!\n'
[ "$(find "$E2E_FILES" -mindepth 1 -maxdepth 1 | wc -l)" -eq 1 ] || e2e_fail "a second file was made beside the dropped one"
e2e_log "the file named in Latin-1 opened from the drop and was saved into itself, its stray byte kept"
