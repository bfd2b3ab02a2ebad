#!/bin/bash
# The X server going away ends the program (the toolkit exits at once), but what was typed is in
# the recovery copy: the copy is written on the way out, even when the typing never paused.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
command -v xclip >/dev/null || { e2e_log "skipped: xclip is not installed"; exit 77; }
copies="$HOME/.local/state/orv-quillet"

e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
e2e_focus "$E2E_WINDOW"
# Typed in one go, so the pause that writes a copy does not come before the server goes.
e2e_type "typed before the display went away"
# Selecting the line proves that the program has every key: the selection is then the whole text.
e2e_key shift+Home
tries=0
until [ "$(xclip -o -selection primary 2>/dev/null)" = "typed before the display went away" ]; do
    [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "the typed text never reached the program"
    sleep 0.1
    tries=$((tries + 1))
done
# shellcheck disable=SC2012
before=$(ls "$copies" 2>/dev/null | wc -l)
kill -KILL "$E2E_XVFB_PID"
wait "$E2E_XVFB_PID" 2>/dev/null
E2E_XVFB_PID=""
e2e_wait_exit
grep -qs "typed before the display went away" "$copies"/recovery-*.txt \
    || e2e_fail "no recovery copy of the typed text (status $E2E_STATUS)"
if [ "$before" -eq 0 ]; then
    e2e_log "the copy was written as the program ended (status $E2E_STATUS)"
else
    e2e_log "a pause came first: the copy was there before the display went away"
fi
