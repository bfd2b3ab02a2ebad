#!/bin/bash
# Another program's clipboard never stalls or ends the editor: with an owner that does not answer
# (a stopped xclip) the Edit keys go on and Paste pastes nothing; once it answers again Paste takes
# its text; a clipboard and a selection larger than the memory left to the program are refused with
# the memory message (Paste and the middle button alike), and the program goes on. The figures of
# the keys' cost are logged, not checked.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
command -v xclip >/dev/null || { e2e_log "skipped: xclip is not installed"; exit 77; }
command -v prlimit >/dev/null || { e2e_log "skipped: prlimit is not installed"; exit 77; }
target="$E2E_FILES/pasted.txt"
owners=()
end_owners()
{
    local status=$?
    for owner in "${owners[@]}"; do
        kill -CONT "$owner" 2>/dev/null
        kill "$owner" 2>/dev/null
    done
    (exit "$status")
    e2e_cleanup
}
trap end_owners EXIT

# own SELECTION FILE: a clipboard owner in the foreground, its PID in OWNER.
own()
{
    xclip -selection "$1" -i -quiet <"$2" >/dev/null 2>&1 &
    OWNER=$!
    owners+=("$OWNER")
    local tries=0
    until xclip -selection "$1" -o -t TARGETS >/dev/null 2>&1; do
        [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "xclip did not take the $1 selection"
        sleep 0.1
        tries=$((tries + 1))
    done
}

# seconds COMMAND...: runs the command and prints how long it took.
seconds()
{
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

# keys_then_save KEY...: presses the keys, then a key and BackSpace (so there is always a change to
# save), then Ctrl+S, and waits until the save arrived.
keys_then_save()
{
    local before
    before=$(stat -c %.9Y "$target" 2>/dev/null)
    e2e_key "$@" q BackSpace ctrl+s
    local tries=0
    while [ "$(stat -c %.9Y "$target" 2>/dev/null)" = "$before" ]; do
        [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "the save after $* did not arrive"
        sleep 0.05
        tries=$((tries + 1))
    done
}

printf 'from another program' >"$E2E_WORK/small.txt"
e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
main=$E2E_WINDOW
e2e_focus "$main"
e2e_type "start"
e2e_key ctrl+s
e2e_answer_file_dialog "Save As" "$target"
e2e_wait_window "Orv Quillet - $target"
e2e_focus "$main"

# An owner that does not answer: Paste pastes nothing, and the keys go on.
own clipboard "$E2E_WORK/small.txt"
kill -STOP "$OWNER"
stuck=$(seconds keys_then_save ctrl+v ctrl+v ctrl+v)
e2e_expect_bytes "$target" 'start\r\n'
e2e_key shift+Home
stuckdel=$(seconds keys_then_save Delete)
e2e_expect_bytes "$target" '\r\n'
e2e_has_window "Error" && e2e_fail "an owner that did not answer was reported as an error"
# Answering again, it is asked again once its rest is over: an owner that was silent is left alone
# briefly, and Ctrl+V pastes nothing until then.
kill -CONT "$OWNER"
tries=0
until cmp -s "$target" <(printf 'from another program\r\n'); do
    [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "the owner that answers again was never asked"
    [ "$tries" -gt 0 ] && sleep 0.1
    keys_then_save ctrl+v
    tries=$((tries + 1))
done
kill "$OWNER" 2>/dev/null
e2e_log "three Ctrl+V and a save with a stopped owner: ${stuck}s; Del and a save: ${stuckdel}s"

# The cost of Del and of opening the Edit menu with an empty clipboard and with 100 MB in it.
head -c 100000000 /dev/zero | tr '\0' 'a' >"$E2E_WORK/large.txt"
e2e_type " x x x x x x x x x x"
keys_then_save End
emptyclip=$(seconds keys_then_save shift+Left Delete shift+Left Delete shift+Left Delete shift+Left Delete)
own clipboard "$E2E_WORK/large.txt"
largeclip=$(seconds keys_then_save shift+Left Delete shift+Left Delete shift+Left Delete shift+Left Delete)
menuempty=""
menularge=$(seconds keys_then_save alt+e Escape Escape alt+e Escape Escape)
# The server gives up the selection as its owner's connection closes.
kill "$OWNER" 2>/dev/null
wait "$OWNER" 2>/dev/null
menuempty=$(seconds keys_then_save alt+e Escape Escape alt+e Escape Escape)
e2e_log "four Shift+Left Del and a save: ${emptyclip}s with an empty clipboard, ${largeclip}s with 100 MB"
e2e_log "the Edit menu opened twice and a save: ${menuempty}s with an empty clipboard, ${menularge}s with 100 MB"

# Memory: the program may take 16 MB more than it holds now; the clipboard and the selection hold
# 30 MB of text.
vmsize=$(awk '/^VmSize:/ { print $2 }' "/proc/$E2E_PROGRAM_PID/status")
prlimit --pid "$E2E_PROGRAM_PID" --as=$(((vmsize + 16 * 1024) * 1024)) || e2e_fail "prlimit failed"
head -c 30000000 /dev/zero | tr '\0' 'b' >"$E2E_WORK/thirty.txt"
own clipboard "$E2E_WORK/thirty.txt"
e2e_key ctrl+v
e2e_wait_window "Error"
e2e_key Return
e2e_wait_no_window "Error"
kill "$OWNER" 2>/dev/null
own primary "$E2E_WORK/thirty.txt"
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --sync --window "$main" $((WIDTH / 2)) $((HEIGHT / 2)) click 2 || e2e_fail "middle click"
e2e_wait_window "Error"
e2e_key Return
e2e_wait_no_window "Error"
kill "$OWNER" 2>/dev/null
kill -0 "$E2E_PROGRAM_PID" 2>/dev/null || e2e_fail "the program ended"
e2e_focus "$main"
e2e_type "still here"
keys_then_save End
grep -q 'still here' "$target" || e2e_fail "the program took no typing after the memory message"
grep -q 'bbbb' "$target" && e2e_fail "the refused text reached the document"
e2e_log "30 MB clipboard and selection refused with the memory message; the program went on"
