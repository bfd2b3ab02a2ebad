#!/bin/bash
# Inside a Wayland session whose compositor also offers an X display (XWayland, as desktops do),
# the program runs on the X display: its window shows there and typed text reaches it. Asked for
# Wayland itself (QT_QPA_PLATFORM=wayland, no X display), it runs as a Wayland client: typed text
# reaches it too, and File > Exit ends it with status 0.
#
# The compositor's headless backend offers an X display but no input device: XWayland crashes on
# the first synthetic pointer motion there, and synthetic keys reach no window, since nothing ever
# activates one. That run only shows that the window appears on the X display. Typing goes through
# the compositor's X11 backend instead, nested in the run's virtual X server, where xdotool's keys
# and clicks reach the compositor as a real keyboard and pointer.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
for tool in weston Xwayland; do
    command -v "$tool" >/dev/null || { e2e_log "skipped: $tool is not installed"; exit 77; }
done
e2e_setup "$1" "$2"
weston_pid=""
trap 'status=$?; [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null; (exit $status); e2e_cleanup' EXIT

# start_compositor BACKEND NAME: starts weston with XWayland on a Wayland socket of that name and
# puts the X display it offers in WESTON_X_DISPLAY.
start_compositor()
{
    local backend=$1 name=$2 log="$E2E_WORK/weston-$2.log" tries=0
    # X servers keep their sockets here; a machine that never ran one may not have the folder.
    mkdir -p /tmp/.X11-unix 2>/dev/null && chmod 1777 /tmp/.X11-unix 2>/dev/null
    weston --backend="$backend" --use-pixman --xwayland --socket="$name" \
        --width=1200 --height=960 --idle-time=0 >"$log" 2>&1 &
    weston_pid=$!
    WESTON_X_DISPLAY=""
    until WESTON_X_DISPLAY=$(grep -o 'xserver listening on display :[0-9]*' "$log" | grep -o ':[0-9]*$'); do
        kill -0 "$weston_pid" 2>/dev/null || e2e_fail "weston did not start: $(cat "$log")"
        [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "weston offered no X display: $(cat "$log")"
        sleep 0.1
        tries=$((tries + 1))
    done
    export WAYLAND_DISPLAY=$name XDG_SESSION_TYPE=wayland
    unset QT_QPA_PLATFORM
}

stop_compositor()
{
    kill "$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
    weston_pid=""
}

# chord MODIFIER KEY: on the compositor's keyboard. The compositor passes the modifier on in a
# message of its own, which has to arrive before the key does.
chord()
{
    xdotool keydown "$1" sleep 0.2 key "$2" sleep 0.2 keyup "$1" || e2e_fail "xdotool chord $1 $2"
}

# on_x_display TITLE: waits for a window of that title on the compositor's X display and until the
# compositor has given it the keyboard.
on_x_display()
{
    local tries=0
    DISPLAY=$WESTON_X_DISPLAY e2e_wait_window "$1"
    until [ "$(DISPLAY=$WESTON_X_DISPLAY xdotool getwindowfocus 2>/dev/null)" = "$E2E_WINDOW" ]; do
        [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "the window \"$1\" never had the keyboard"
        sleep 0.1
        tries=$((tries + 1))
    done
}

# The headless compositor: the window shows on its X display.
start_compositor headless-backend.so wayland-quillet-headless
e2e_log "headless compositor, X display $WESTON_X_DISPLAY"
DISPLAY=$WESTON_X_DISPLAY e2e_start
DISPLAY=$WESTON_X_DISPLAY e2e_wait_window "Orv Quillet - New Text Document"
kill "$E2E_PROGRAM_PID"
wait "$E2E_PROGRAM_PID" 2>/dev/null
E2E_PROGRAM_PID=""
stop_compositor

# The nested compositor, whose window on the virtual X server takes the keys.
start_compositor x11-backend.so wayland-quillet
e2e_log "nested compositor, X display $WESTON_X_DISPLAY"
# The compositor names the window it draws its output in.
compositor=$(grep -o 'x11 output [0-9x]*, window id [0-9]*' "$E2E_WORK/weston-wayland-quillet.log" | grep -o '[0-9]*$')
[ -n "$compositor" ] || e2e_fail "the compositor named no window"

# The session's own choice: the X display. Typed text, then File > Exit: Yes to the prompt saves
# it through the Save As dialog, and the program ends.
target="$E2E_FILES/through-x.txt"
DISPLAY=$WESTON_X_DISPLAY e2e_start
e2e_focus "$compositor"
on_x_display "Orv Quillet - New Text Document"
e2e_type "through the X display"
chord alt f
e2e_key x
on_x_display "Save"
e2e_key Return
on_x_display "Save As"
chord ctrl a
e2e_type "$target"
e2e_key Return
e2e_wait_exit
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the program on the X display ended with status $E2E_STATUS"
e2e_expect_bytes "$target" 'through the X display\r\n'

if [ ! -e "$(qtpaths6 --plugin-dir 2>/dev/null)/platforms/libqwayland-generic.so" ]; then
    e2e_log "skipped the Wayland client: Qt's Wayland platform (qt6-wayland) is not installed"
    exit 0
fi

# A Wayland client. Its windows are no X windows: the protocol trace tells their titles.
trace="$E2E_WORK/wayland.log"
# wait_wayland_title TITLE: waits until the client has given a window that title and the compositor
# has given that window the keyboard.
wait_wayland_title()
{
    local tries=0 line
    until line=$(grep -nF "set_title(\"$1\")" "$trace" | tail -n 1 | cut -d: -f1) && [ -n "$line" ] \
        && tail -n +"$line" "$trace" | grep -q 'wl_keyboard@[0-9]*\.enter('; do
        kill -0 "$E2E_PROGRAM_PID" 2>/dev/null || e2e_fail "the Wayland client ended: $(grep -v '^\[' "$trace")"
        [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "the Wayland client showed no window \"$1\" with the keyboard"
        sleep 0.1
        tries=$((tries + 1))
    done
}
target="$E2E_FILES/wayland.txt"
env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=1 "$E2E_PROGRAM_DIR/quillet" >"$trace" 2>&1 &
E2E_PROGRAM_PID=$!
wait_wayland_title "Orv Quillet - New Text Document"
e2e_focus "$compositor"
e2e_type "as a Wayland client"
chord alt f
e2e_key x
wait_wayland_title "Save"
e2e_key Return
wait_wayland_title "Save As"
chord ctrl a
e2e_type "$target"
e2e_key Return
e2e_wait_exit
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the Wayland client ended with status $E2E_STATUS"
e2e_expect_bytes "$target" 'as a Wayland client\r\n'
messages=$(grep -v '^\[' "$trace" | grep -v '^ *$' || true)
[ -z "$messages" ] || e2e_fail "the Wayland client said: $messages"
e2e_log "on the X display inside the Wayland session, and as a Wayland client, typed text saved"
