#!/bin/bash
# A file opened through the real Open dialog, edited and saved with Ctrl+S goes back to the same
# path with the edit and its CR LF line breaks, without asking for a name again.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
document="$E2E_FILES/notes.txt"
printf 'alpha\r\nbeta\r\n' >"$document"

e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
main=$E2E_WINDOW
e2e_focus "$main"
e2e_key ctrl+o
e2e_answer_file_dialog "Open" "$document"

e2e_wait_window "Orv Quillet - $document"
e2e_focus "$main"
e2e_key ctrl+End
e2e_key Return
e2e_type "gamma"
e2e_key ctrl+s
# Saving the known file asks nothing; wait for the write by watching the bytes.
expected='alpha\r\nbeta\r\ngamma\r\n'
e2e_wait_for_bytes "$document" "$expected"
e2e_has_window "Save As" && e2e_fail "Save asked for a name for a file that has one"
e2e_expect_bytes "$document" "$expected"
e2e_has_window "Orv Quillet - $document" || e2e_fail "the title lost the file's path"
e2e_log "opened, edited and saved $document"
