#!/bin/bash
# The program's command line: --help and --version print and end without a window, an unknown
# option or a second file is refused with the usage, a new file's name opens an empty document
# that Save makes, and a file named there opens as File > Open opens it, LF breaks read as lines
# and written back as LF.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
program="$E2E_PROGRAM_DIR/quillet"

# expect_run STATUS STREAM PATTERN ARGUMENT...: runs without any display and expects the status
# and a line matching PATTERN on STREAM (out or err).
expect_run()
{
    local status=$1 stream=$2 pattern=$3 actual=0
    shift 3
    env -u DISPLAY "$program" "$@" >"$E2E_WORK/out" 2>"$E2E_WORK/err" || actual=$?
    [ "$actual" -eq "$status" ] || e2e_fail "quillet $* ended with $actual, not $status"
    grep -q -- "$pattern" "$E2E_WORK/$stream" \
        || e2e_fail "quillet $* printed no \"$pattern\" on std$stream: $(cat "$E2E_WORK/$stream")"
}
expect_run 0 out '^Usage: quillet \[FILE\]' --help
expect_run 0 out '^Orv Quillet 1\.' --version
expect_run 2 err 'unknown option "--wrap"' --wrap
expect_run 2 err '^Usage: quillet' one.txt two.txt
[ -s "$E2E_WORK/out" ] && e2e_fail "a refusal printed on stdout"

# A file in a folder that is not there: the usual message, and the new document stays.
cd "$E2E_FILES" || e2e_fail "no files folder"
e2e_start nowhere/missing.txt
e2e_wait_window "Error"
e2e_focus "$E2E_WINDOW"
e2e_key Return
e2e_wait_window "Orv Quillet - New Text Document"
kill "$E2E_PROGRAM_PID"
wait "$E2E_PROGRAM_PID" 2>/dev/null
E2E_PROGRAM_PID=""

# A file that is not there yet, in a folder that is: an empty document under its name, no
# message, and Save makes the file without asking for a name.
e2e_start new.txt
e2e_wait_window "Orv Quillet - $E2E_FILES/new.txt"
e2e_focus "$E2E_WINDOW"
e2e_has_window "Error" && e2e_fail "a new file name was reported as an error"
[ -e "$E2E_FILES/new.txt" ] && e2e_fail "the file was made before any save"
e2e_type "fresh"
e2e_key ctrl+s
e2e_wait_for_bytes "$E2E_FILES/new.txt" 'fresh\r\n'
e2e_has_window "Save As" && e2e_fail "Save asked for a name the document already has"
e2e_expect_bytes "$E2E_FILES/new.txt" 'fresh\r\n'
kill "$E2E_PROGRAM_PID"
wait "$E2E_PROGRAM_PID" 2>/dev/null
E2E_PROGRAM_PID=""

# A relative name opens with its full path in the title; an edit is saved with the file's own LF.
printf 'one\ntwo\n' >unix.txt
e2e_start unix.txt
e2e_wait_window "Orv Quillet - $E2E_FILES/unix.txt"
e2e_focus "$E2E_WINDOW"
e2e_key ctrl+End Return
e2e_type "three"
e2e_key ctrl+s
e2e_open_menu alt+f
e2e_key x
e2e_wait_exit
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the program ended with status $E2E_STATUS"
e2e_expect_bytes "$E2E_FILES/unix.txt" 'one\ntwo\nthree\n'
e2e_log "command line read; the named file opened and kept its LF breaks"

# A name is passed to the system as the shell passes it: after a link, ".." leads out of the
# link's target, so link/../notes.txt is the notes.txt beside the target, the file cat would read.
mkdir -p real/inner
printf 'beside the target\n' >real/notes.txt
printf 'beside the link\n' >notes.txt
ln -s real/inner link
e2e_start link/../notes.txt
e2e_wait_window "Orv Quillet - $E2E_FILES/link/../notes.txt"
e2e_focus "$E2E_WINDOW"
e2e_key ctrl+End
e2e_type " edited"
e2e_key ctrl+s
e2e_open_menu alt+f
e2e_key x
e2e_wait_exit
e2e_expect_bytes "$E2E_FILES/real/notes.txt" 'beside the target edited\n'
e2e_expect_bytes "$E2E_FILES/notes.txt" 'beside the link\n'

# A name that is not UTF-8 (Latin-1 "café") opens the file of exactly those bytes and saves there.
odd=$(printf 'caf\351.txt')
printf 'latin name\n' >"$odd"
e2e_start "$odd"
e2e_wait_window "Orv Quillet - $E2E_FILES/caf$(printf '\357\277\275').txt"
e2e_focus "$E2E_WINDOW"
e2e_key ctrl+End
e2e_type " kept"
e2e_key ctrl+s
e2e_open_menu alt+f
e2e_key x
e2e_wait_exit
e2e_expect_bytes "$E2E_FILES/$odd" 'latin name kept\n'
[ "$(find "$E2E_FILES" -maxdepth 1 -name 'caf*' | wc -l)" -eq 1 ] || e2e_fail "a second café file"
e2e_log "names resolved as the shell resolves them; a name that is not UTF-8 opened and saved"
