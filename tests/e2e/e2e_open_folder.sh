#!/bin/bash
# Open and Save As start in the document's folder, and for a new document in the folder last
# used, or the home folder; never in the folder the program was started from. A bare name typed
# into the dialog shows where it stands.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
printf 'home\r\n' >"$HOME/start.txt"
printf 'program\r\n' >"$E2E_PROGRAM_DIR/start.txt"
mkdir -p "$E2E_FILES/project"
printf 'listed\r\n' >"$E2E_FILES/project/listed.txt"
printf 'beside\r\n' >"$E2E_FILES/project/beside.txt"

# Started from the program's own folder, as a launcher started from there would.
cd "$E2E_PROGRAM_DIR" || e2e_fail "no program folder"
e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
main=$E2E_WINDOW
e2e_focus "$main"
e2e_key ctrl+o
e2e_answer_file_dialog "Open" "start.txt"
e2e_wait_window "Orv Quillet - $HOME/start.txt"

# A file opened by its full path: the next Open starts beside it.
e2e_focus "$main"
e2e_key ctrl+o
e2e_answer_file_dialog "Open" "$E2E_FILES/project/listed.txt"
e2e_wait_window "Orv Quillet - $E2E_FILES/project/listed.txt"
e2e_focus "$main"
e2e_key ctrl+o
e2e_answer_file_dialog "Open" "beside.txt"
e2e_wait_window "Orv Quillet - $E2E_FILES/project/beside.txt"

# A new document saves into the folder last used.
e2e_focus "$main"
e2e_key ctrl+n
e2e_wait_window "Orv Quillet - New Text Document"
e2e_focus "$main"
e2e_type "fresh"
e2e_key ctrl+s
e2e_answer_file_dialog "Save As" "fresh.txt"
e2e_wait_window "Orv Quillet - $E2E_FILES/project/fresh.txt"
e2e_expect_bytes "$E2E_FILES/project/fresh.txt" 'fresh\r\n'
[ -e "$E2E_PROGRAM_DIR/fresh.txt" ] && e2e_fail "Save As started in the program's folder"
e2e_log "Open and Save As started in the home folder, then beside the document"
