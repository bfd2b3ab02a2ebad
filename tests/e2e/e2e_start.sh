#!/bin/bash
# Start-up on a real X server: the main window shows with the new-document title.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"

e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
e2e_log "main window $E2E_WINDOW is up"
