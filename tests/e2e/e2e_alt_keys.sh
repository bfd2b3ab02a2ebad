#!/bin/bash
# Alt with a key that is no access key types nothing: not in the text, not in Go To's line number
# box and not in the Font dialog's size box, while the digits typed around them still count.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
document="$E2E_FILES/lines.txt"
printf 'one\r\ntwo\r\nthree\r\n' >"$document"

e2e_start "$document"
e2e_wait_window "Orv Quillet - $document"
main=$E2E_WINDOW
e2e_focus "$main"

# The text: Alt+Q and Alt+Z between two letters leave only the letters.
e2e_key ctrl+Home
e2e_type "a"
e2e_key alt+q alt+z
e2e_type "b"

# Go To: had the Alt keys typed, the box would read "xq-3", which is no line number.
e2e_key ctrl+g
e2e_wait_window "Go To Line"
e2e_focus "$E2E_WINDOW"
e2e_key ctrl+a alt+x alt+q alt+minus
e2e_type "3"
e2e_key Return
e2e_wait_no_window "Go To Line"
e2e_has_window "Invalid Line No." && e2e_fail "the Alt keys typed into Go To's box"
e2e_focus "$main"
e2e_type "c"
e2e_key ctrl+s
expected='abone\r\ntwo\r\ncthree\r\n'
e2e_wait_for_bytes "$document" "$expected"
e2e_expect_bytes "$document" "$expected"

# The size box: "1", Alt+Q, Alt+Z, "6" is size 16, which File > Exit stores.
e2e_open_menu alt+o
e2e_key f
e2e_wait_window "Font"
font=$E2E_WINDOW
e2e_focus "$font"
e2e_key alt+s ctrl+a BackSpace
e2e_type "1"
e2e_key alt+q alt+z
e2e_type "6"
e2e_key Return
e2e_wait_no_window "Font"
e2e_has_window "Font Size" && e2e_fail "the Alt keys typed into the size box"
e2e_focus "$main"
e2e_open_menu alt+f
e2e_key x
e2e_wait_exit
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the program ended with status $E2E_STATUS"
e2e_expect_bytes "$E2E_SETTINGS/AppFile2.DLL" '16\r\n'
e2e_log "Alt keys typed nothing in the text, in Go To's box or in the size box"
