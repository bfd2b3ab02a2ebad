#!/bin/bash
# Without its settings folder the program shows only the "Reinstall" message, and ends with a
# failure status once it is confirmed.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
rm -rf "$E2E_SETTINGS"

e2e_start
e2e_wait_window "Reinstall"
message=$E2E_WINDOW
[ -n "$(xdotool search --onlyvisible --name '^Orv Quillet' 2>/dev/null)" ] \
    && e2e_fail "the main window showed without settings"
e2e_focus "$message"
e2e_key Return
e2e_wait_exit
[ "$E2E_STATUS" -ne 0 ] || e2e_fail "the program ended with status 0 after a failed start"
[ -e "$E2E_SETTINGS" ] && e2e_fail "the program created a settings folder"
e2e_log "Reinstall message shown, program ended with status $E2E_STATUS"
