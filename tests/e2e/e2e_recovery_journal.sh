#!/bin/bash
# The real program killed outright (SIGKILL) after typing into a file: the copy of the changes
# stands on the file's content, so the next start offers exactly the typed text over the file after
# the file was touched, written anew with the same bytes, or grew at its end meanwhile.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
copies="$HOME/.local/state/orv-quillet"

for change in touched anew appended; do
    file="$E2E_FILES/$change.txt"
    printf 'first line\nsecond line\n' >"$file"
    e2e_start "$file"
    e2e_wait_window "Orv Quillet - $file"
    e2e_focus "$E2E_WINDOW"
    # Open leaves the caret at the end of the text.
    e2e_key ctrl+Home
    e2e_type "typed "
    tries=0
    until grep -qs "typed " "$copies"/recovery-*.txt; do
        [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "no recovery copy of the typed text appeared"
        sleep 0.1
        tries=$((tries + 1))
    done
    kill -KILL "$E2E_PROGRAM_PID"
    e2e_wait_exit
    case $change in
        touched) touch -d '2001-09-09 01:46:40' "$file" ;;
        anew) printf 'first line\nsecond line\n' >"$file.new" && mv "$file.new" "$file" ;;
        appended) printf 'third line\n' >>"$file" ;;
    esac

    e2e_start
    e2e_wait_window "Recover"
    e2e_focus "$E2E_WINDOW"
    e2e_key alt+y
    e2e_wait_no_window "Recover"
    e2e_wait_window "Orv Quillet - $file"
    e2e_focus "$E2E_WINDOW"
    # The file is not as it was read or saved: the save asks before it replaces it.
    e2e_key ctrl+s
    e2e_wait_window "Save"
    e2e_focus "$E2E_WINDOW"
    e2e_key alt+y
    e2e_wait_for_bytes "$file" 'typed first line\nsecond line\n'
    e2e_expect_bytes "$file" 'typed first line\nsecond line\n'
    e2e_log "$change: recovered exactly"
    # shellcheck disable=SC2012
    [ "$(ls "$copies" | wc -l)" -eq 0 ] || e2e_fail "a recovery copy outlived the save: $(ls "$copies")"
done
