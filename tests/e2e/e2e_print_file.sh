#!/bin/bash
# Print to a file offers the document's name with .pdf beside the document: accepting the print
# dialog as it comes writes notes.pdf next to notes.txt, not print.pdf in the working folder.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# Without a print system the dialog's only printer is the PDF file, which Return then accepts.
if command -v lpstat >/dev/null && lpstat -a >/dev/null 2>&1; then
    echo "[e2e_print_file] skipped: this machine has printers, and the dialog would pick one"
    exit 77
fi
e2e_setup "$1" "$2"
mkdir -p "$E2E_FILES/letters"
printf 'Dear reader\r\n' >"$E2E_FILES/letters/notes.txt"

cd "$E2E_PROGRAM_DIR" || e2e_fail "no program folder"
e2e_start "$E2E_FILES/letters/notes.txt"
e2e_wait_window "Orv Quillet - $E2E_FILES/letters/notes.txt"
e2e_focus "$E2E_WINDOW"
e2e_key ctrl+p
e2e_wait_window "Print"
printer_dialog=$E2E_WINDOW
e2e_focus "$printer_dialog"
e2e_key Return
e2e_wait_no_window "Print"
tries=0
until [ -s "$E2E_FILES/letters/notes.pdf" ]; do
    [ "$tries" -ge 50 ] && e2e_fail "no notes.pdf beside the document: $(ls "$E2E_FILES/letters" "$E2E_PROGRAM_DIR" "$HOME")"
    sleep 0.1
    tries=$((tries + 1))
done
head -c 5 "$E2E_FILES/letters/notes.pdf" | grep -q '%PDF-' || e2e_fail "notes.pdf is no PDF"
[ -e "$E2E_PROGRAM_DIR/print.pdf" ] || [ -e "$HOME/print.pdf" ] && e2e_fail "a print.pdf was written too"
e2e_log "printed to $E2E_FILES/letters/notes.pdf"
