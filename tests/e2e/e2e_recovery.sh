#!/bin/bash
# Text typed and never saved outlives a program ended by SIGTERM (as at a logout): the next start
# offers it back; Esc and the close box put the question off to the start after, Yes brings the
# text into the document, and saving it clears the recovery copy.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
# The close box is the window manager's.
e2e_start_window_manager
copies="$HOME/.local/state/orv-quillet"
target="$E2E_FILES/recovered.txt"

e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
e2e_focus "$E2E_WINDOW"
e2e_type "typed before the logout"
# The key presses are queued for the program; the title shows nothing of them, so wait until the
# program has taken them (its copy a moment later names the same text).
tries=0
until grep -qs "typed before the logout" "$copies"/recovery-*.txt; do
    [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "no recovery copy of the typed text appeared"
    sleep 0.1
    tries=$((tries + 1))
done
kill -TERM "$E2E_PROGRAM_PID"
e2e_wait_exit
[ "$E2E_STATUS" -eq $((128 + 15)) ] || e2e_fail "the program ended with status $E2E_STATUS, not by SIGTERM"
# shellcheck disable=SC2012  # the names are the program's own
[ "$(ls "$copies" | wc -l)" -eq 1 ] || e2e_fail "expected one recovery copy, found: $(ls "$copies")"

# expect_copy_kept: the recovery copy is still there after the question was put off.
expect_copy_kept()
{
    # shellcheck disable=SC2012
    if [ "$(ls "$copies" | wc -l)" -ne 1 ] || ! grep -qs "typed before the logout" "$copies"/recovery-*.txt; then
        e2e_fail "putting the question off with $1 lost the recovery copy: $(ls "$copies")"
    fi
}

# end_unchanged: ends a program that has no text of its own to keep.
end_unchanged()
{
    e2e_wait_window "Orv Quillet - New Text Document"
    kill -TERM "$E2E_PROGRAM_PID"
    e2e_wait_exit
}

e2e_start
e2e_wait_window "Recover"
e2e_activate "$E2E_WINDOW"
e2e_key Escape
e2e_wait_no_window "Recover"
expect_copy_kept Esc
end_unchanged
expect_copy_kept Esc

e2e_start
e2e_wait_window "Recover"
e2e_activate "$E2E_WINDOW"
e2e_key alt+F4
e2e_wait_no_window "Recover"
expect_copy_kept "the close box"
end_unchanged
expect_copy_kept "the close box"

e2e_start
e2e_wait_window "Recover"
e2e_activate "$E2E_WINDOW"
e2e_key alt+y
e2e_wait_no_window "Recover"
e2e_wait_window "Orv Quillet - New Text Document"
e2e_focus "$E2E_WINDOW"
e2e_key ctrl+s
e2e_answer_file_dialog "Save As" "$target"
e2e_wait_window "Orv Quillet - $target"
e2e_expect_bytes "$target" 'typed before the logout\r\n'
# shellcheck disable=SC2012
[ "$(ls "$copies" | wc -l)" -eq 0 ] || e2e_fail "the recovery copy outlived the save: $(ls "$copies")"
e2e_log "recovered and saved $(stat -c %s "$target") bytes"
