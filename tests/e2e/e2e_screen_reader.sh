#!/bin/bash
# A screen reader on the desktop's accessibility bus reads the text box in the text's own offsets
# (a line break is two characters), finds characters by their place on the screen, moves the caret,
# edits the text, and hears a key the user types.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
launcher=/usr/libexec/at-spi-bus-launcher
if ! command -v dbus-daemon >/dev/null || [ ! -x "$launcher" ]; then
    e2e_log "skipped: no accessibility bus (dbus-daemon, at-spi2-core)"
    exit 77
fi
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null \
    || { e2e_log "skipped: no AT-SPI for Python (python3-gi, gir1.2-atspi-2.0)"; exit 77; }
e2e_setup "$1" "$2"

# A session bus and an accessibility bus of this run's own, ended with it.
bus_pid=""
launcher_pid=""
screen_reader_cleanup()
{
    local status=$?
    [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null && wait "$launcher_pid" 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
    (exit "$status")
    e2e_cleanup
}
trap screen_reader_cleanup EXIT
dbus-daemon --session --nofork --nopidfile --print-address=3 \
    3>"$E2E_WORK/session-bus" 2>"$E2E_WORK/session-bus.log" &
bus_pid=$!
tries=0
until [ -s "$E2E_WORK/session-bus" ]; do
    [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "the session bus did not start"
    sleep 0.1
    tries=$((tries + 1))
done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$E2E_WORK/session-bus")
export DBUS_SESSION_BUS_ADDRESS
"$launcher" --launch-immediately >"$E2E_WORK/accessibility-bus.log" 2>&1 &
launcher_pid=$!
# As when a screen reader runs: the toolkit talks to the accessibility bus from the start.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
e2e_focus "$E2E_WINDOW"
e2e_type "one two"
e2e_key Return
e2e_type "three four"
/usr/bin/python3 "$(dirname "$0")/screen_reader.py" "$E2E_TIMEOUT" \
    || e2e_fail "the screen reader's checks"
