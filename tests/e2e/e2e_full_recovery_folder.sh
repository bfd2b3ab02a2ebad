#!/bin/bash
# The folder of recovery copies full: a small file system mounted on it and filled to the last
# block. The user is told once, the typing goes on, and once there is room again the next pause
# writes the copy, with every key typed meanwhile. Mounting needs root and the right to mount; where
# either is missing the flow is skipped and says so.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
if [ "$(id -u)" -ne 0 ]; then
    e2e_log "skipped: mounting a small file system on the recovery folder needs root"
    exit 77
fi
e2e_setup "$1" "$2"
copies="$HOME/.local/state/orv-quillet"
mkdir -p "$copies"
chmod 700 "$copies"
if ! mount -t tmpfs -o size=256k,mode=0700 quillet-full "$copies" 2>"$E2E_WORK/mount.log"; then
    e2e_log "skipped: no file system could be mounted on the recovery folder here (a container without the right to mount?): $(cat "$E2E_WORK/mount.log")"
    # A skip leaves no work folder behind, as a pass does.
    trap '(exit 0); e2e_cleanup' EXIT
    exit 77
fi
# Unmounted before the work folder goes, whatever way the flow ends.
trap 'status=$?; umount "$copies" 2>/dev/null; (exit "$status"); e2e_cleanup' EXIT
# Filled until the file system refuses another block.
dd if=/dev/zero of="$copies/filler" bs=4k 2>/dev/null
[ "$(df --output=avail -k "$copies" | tail -n 1 | tr -d ' ')" -eq 0 ] || e2e_fail "the recovery folder still has room"

# shellcheck disable=SC2119  # started with no file
e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
main="$E2E_WINDOW"
e2e_focus "$main"
e2e_type "first words"
e2e_wait_window "Recover"
[ "$(xdotool search --onlyvisible --name '^Recover$' | wc -l)" -eq 1 ] || e2e_fail "told more than once at a time"
e2e_focus "$E2E_WINDOW"
e2e_key Return
e2e_wait_no_window "Recover"

# Typing goes on, and the pauses that find the folder still full say nothing more. Nothing shows
# that a pause came and went, so this waits out three of them.
e2e_focus "$main"
e2e_type " more"
sleep 3.5
e2e_has_window "Recover" && e2e_fail "the full folder was reported a second time"
for copy in "$copies"/recovery-*; do
    [ -e "$copy" ] && e2e_fail "a copy appeared in a full folder: $copy"
done

# Room again: the next pause writes the copy, with all the text.
rm -f "$copies/filler"
e2e_type " after"
tries=0
until grep -qs "first words more after" "$copies"/recovery-*.txt; do
    [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "no recovery copy of the whole text once there was room: $(ls -la "$copies")"
    sleep 0.1
    tries=$((tries + 1))
done
e2e_has_window "Recover" && e2e_fail "a message came after the copy was written"
e2e_log "told once while the folder was full; the copy was written once there was room"
