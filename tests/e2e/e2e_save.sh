#!/bin/bash
# Typed text saved through the real Save As dialog lands on disk with CR LF line breaks, and the
# window takes the file's path as its title.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
target="$E2E_FILES/saved.txt"

e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
main=$E2E_WINDOW
e2e_focus "$main"
e2e_type "line one"
e2e_key Return
e2e_type "line two"
# Saving ends the last line with a line break of its own.
e2e_key ctrl+s

# A new document has no file yet, so Save asks for a name; the name box offers "*.txt".
e2e_answer_file_dialog "Save As" "$target"

e2e_wait_window "Orv Quillet - $target"
e2e_expect_bytes "$target" 'line one\r\nline two\r\n'
e2e_log "saved $(stat -c %s "$target") bytes to $target"
