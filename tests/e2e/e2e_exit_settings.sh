#!/bin/bash
# File > Exit writes the settings back: the status bar turned off from the keyboard is stored as
# off, values that read the same are written in their plain form, every file ends with CR LF, and
# the program ends with status 0.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
defaults=$2

# Values the program reads as the defaults do but writes differently, so a rewrite shows.
printf '12.4\r\n' >"$E2E_SETTINGS/AppFile2.DLL"
printf '00\r\n' >"$E2E_SETTINGS/AppFile3.DLL"
printf '1\r\n' >"$E2E_SETTINGS/AppFile7.DLL"

e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
e2e_focus "$E2E_WINDOW"
# View > Status Bar, then File > Exit, through the menus' access keys.
e2e_open_menu alt+v
e2e_key s
e2e_wait_menu_closed
e2e_open_menu alt+f
e2e_key x
e2e_wait_exit
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the program ended with status $E2E_STATUS"

e2e_expect_bytes "$E2E_SETTINGS/AppFile7.DLL" '0\r\n'
e2e_expect_bytes "$E2E_SETTINGS/AppFile2.DLL" '12\r\n'
e2e_expect_bytes "$E2E_SETTINGS/AppFile3.DLL" '0\r\n'
for number in 1 4 5 6 8; do
    cmp -s "$E2E_SETTINGS/AppFile$number.DLL" "$defaults/AppFile$number.DLL" \
        || e2e_fail "AppFile$number.DLL differs from the default it was started with"
done
count=0
for file in "$E2E_SETTINGS"/AppFile?.DLL; do
    [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' \n')" = "0d0a" ] || e2e_fail "$file does not end with CR LF"
    count=$((count + 1))
done
[ "$count" -eq 8 ] || e2e_fail "expected eight settings files, found $count"
e2e_log "settings rewritten, status bar stored as off"
