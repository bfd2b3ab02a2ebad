# shellcheck shell=bash disable=SC2034  # the flows read the E2E_ variables set here
# Shared steps of the end-to-end runs, sourced by each flow.
#
# Every run gets its own virtual X server (the server picks a free display itself), its own copy of
# the program with its own settings folder and its own home, so runs can go in parallel and never
# touch the build's settings. Unless a flow starts one (e2e_start_window_manager), there is no
# window manager: windows are found by polling their titles and keyboard focus is given explicitly
# before typing.
#
# Usage from a flow: source lib.sh, then `e2e_setup <program> <default settings folder>`.

set -u

E2E_NAME=$(basename "$0" .sh)
E2E_TIMEOUT=${QUILLET_E2E_TIMEOUT:-20}
E2E_WORK=""
E2E_XVFB_PID=""
E2E_PROGRAM_PID=""
E2E_WM_PID=""
E2E_FAILED=0

e2e_log() { printf '[%s] %s\n' "$E2E_NAME" "$*"; }

# Keeps the evidence of a failed run: a screenshot of the whole screen, the program's output, and
# the work folder itself; then ends the run.
e2e_fail()
{
    E2E_FAILED=1
    e2e_log "FAILED: $*"
    if [ -n "${DISPLAY:-}" ] && [ -n "$E2E_XVFB_PID" ] && command -v import >/dev/null; then
        local shots=${QUILLET_E2E_ARTIFACTS:-$E2E_WORK}
        mkdir -p "$shots"
        local shot
        shot="$shots/$E2E_NAME-$(date +%Y%m%d-%H%M%S)-$$.png"
        if import -display "$DISPLAY" -window root "$shot" 2>/dev/null; then
            e2e_log "screenshot: $shot"
        fi
    fi
    if [ -n "$E2E_WORK" ]; then
        e2e_log "visible windows:"
        xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r id; do
            printf '    %s "%s"\n' "$id" "$(xdotool getwindowname "$id" 2>/dev/null)"
        done
        if [ -s "$E2E_WORK/program.log" ]; then
            e2e_log "program output:"
            sed 's/^/    /' "$E2E_WORK/program.log"
        fi
        e2e_log "work folder kept: $E2E_WORK"
    fi
    exit 1
}

e2e_cleanup()
{
    local status=$?
    if [ -n "$E2E_PROGRAM_PID" ] && kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; then
        kill "$E2E_PROGRAM_PID" 2>/dev/null
        wait "$E2E_PROGRAM_PID" 2>/dev/null
    fi
    if [ -n "$E2E_WM_PID" ] && kill -0 "$E2E_WM_PID" 2>/dev/null; then
        kill "$E2E_WM_PID" 2>/dev/null
        wait "$E2E_WM_PID" 2>/dev/null
    fi
    if [ -n "$E2E_XVFB_PID" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null
        wait "$E2E_XVFB_PID" 2>/dev/null
    fi
    if [ "$status" -eq 0 ] && [ "$E2E_FAILED" -eq 0 ] && [ -n "$E2E_WORK" ]; then
        rm -rf "$E2E_WORK"
    fi
}

# e2e_setup PROGRAM DEFAULTS: copies the program and the default settings into a fresh folder and
# starts a private X server.
e2e_setup()
{
    local program=$1 defaults=$2
    for tool in Xvfb xdotool xprop; do
        command -v "$tool" >/dev/null || { e2e_log "skipped: $tool is not installed"; exit 77; }
    done
    [ -x "$program" ] || { e2e_log "no program at $program"; exit 1; }

    E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillet-e2e-$E2E_NAME.XXXXXX")
    trap e2e_cleanup EXIT
    trap 'exit 1' INT TERM
    mkdir -p "$E2E_WORK/program" "$E2E_WORK/files" "$E2E_WORK/home" "$E2E_WORK/runtime"
    chmod 700 "$E2E_WORK/runtime"
    cp "$program" "$E2E_WORK/program/quillet"
    cp -r "$defaults" "$E2E_WORK/program/AppFiles"
    E2E_PROGRAM_DIR="$E2E_WORK/program"
    E2E_SETTINGS="$E2E_WORK/program/AppFiles"
    E2E_FILES="$E2E_WORK/files"

    # A private home keeps the file dialog's remembered folders out of the user's own settings.
    export HOME="$E2E_WORK/home"
    export XDG_CONFIG_HOME="$E2E_WORK/home/.config"
    export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
    export LC_ALL=C.UTF-8
    export QT_QPA_PLATFORM=xcb
    export QT_QPA_PLATFORMTHEME=
    unset SESSION_MANAGER

    # The server writes the display number it chose once it accepts connections.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp \
        3>"$E2E_WORK/display" >"$E2E_WORK/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    local waited=0 display=""
    while [ -z "$display" ]; do
        display=$(grep -E '^[0-9]+$' "$E2E_WORK/display" 2>/dev/null)
        if [ -z "$display" ]; then
            kill -0 "$E2E_XVFB_PID" 2>/dev/null || { cat "$E2E_WORK/xvfb.log"; E2E_XVFB_PID=""; e2e_fail "Xvfb did not start"; }
            [ "$waited" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "Xvfb gave no display number"
            sleep 0.1
            waited=$((waited + 1))
        fi
    done
    export DISPLAY=":$display"
    e2e_log "virtual display $DISPLAY, work folder $E2E_WORK"
}

# e2e_start_window_manager: starts openbox in the private X server and waits until it has taken
# over the screen, for flows about focus and window order, which only a window manager decides.
e2e_start_window_manager()
{
    command -v openbox >/dev/null || { e2e_log "skipped: openbox is not installed"; exit 77; }
    command -v xprop >/dev/null || { e2e_log "skipped: xprop is not installed"; exit 77; }
    openbox --sm-disable >>"$E2E_WORK/openbox.log" 2>&1 &
    E2E_WM_PID=$!
    local tries=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        kill -0 "$E2E_WM_PID" 2>/dev/null || { cat "$E2E_WORK/openbox.log"; e2e_fail "openbox did not start"; }
        [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "openbox did not take over the screen"
        sleep 0.1
        tries=$((tries + 1))
    done
    e2e_log "window manager: openbox"
}

# e2e_start [ARGUMENT...]: starts the program copy in the background with those arguments.
e2e_start()
{
    "$E2E_PROGRAM_DIR/quillet" "$@" >>"$E2E_WORK/program.log" 2>&1 &
    E2E_PROGRAM_PID=$!
}

# A window title as an anchored pattern for `xdotool search --name`, which takes a regular expression.
e2e_title_pattern()
{
    printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|\\]/\\&/g')"
}

# e2e_wait_window TITLE: waits for a visible window with exactly that title and puts its id in
# E2E_WINDOW. Polls rather than `search --sync`, which can abort when a window goes away meanwhile.
e2e_wait_window()
{
    local title=$1 pattern tries=0
    pattern=$(e2e_title_pattern "$title")
    E2E_WINDOW=""
    while :; do
        E2E_WINDOW=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)
        [ -n "$E2E_WINDOW" ] && return 0
        if [ -n "$E2E_PROGRAM_PID" ] && ! kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; then
            e2e_fail "the program ended while waiting for the window \"$title\""
        fi
        [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "no window titled \"$title\" within ${E2E_TIMEOUT}s"
        sleep 0.1
        tries=$((tries + 1))
    done
}

# e2e_answer_file_dialog TITLE PATH: waits for the file dialog titled TITLE, types PATH into its
# file-name box and accepts it.
e2e_answer_file_dialog()
{
    e2e_wait_window "$1"
    e2e_focus "$E2E_WINDOW"
    e2e_key ctrl+a
    e2e_type "$2"
    e2e_key Return
    e2e_wait_no_window "$1"
}

# e2e_wait_no_window TITLE: waits until no visible window has that title.
e2e_wait_no_window()
{
    local pattern tries=0
    pattern=$(e2e_title_pattern "$1")
    while [ -n "$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null)" ]; do
        [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "the window \"$1\" stayed open"
        sleep 0.1
        tries=$((tries + 1))
    done
}

# e2e_has_window TITLE: true when a visible window has that title right now.
e2e_has_window()
{
    [ -n "$(xdotool search --onlyvisible --name "$(e2e_title_pattern "$1")" 2>/dev/null)" ]
}

# e2e_menu_open: true when one of the program's drop-down menus is on the screen right now.
e2e_menu_open()
{
    local id
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DROPDOWN_MENU &&
            return 0
    done
    return 1
}

# e2e_open_menu KEY: presses a menu's access key (alt+f) and waits until its menu is on the screen,
# so that the next key goes to the menu.
e2e_open_menu()
{
    local tries=0
    e2e_key "$1"
    until e2e_menu_open; do
        [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "no menu opened for $1"
        sleep 0.1
        tries=$((tries + 1))
    done
}

# e2e_wait_menu_closed: waits until no menu of the program is on the screen.
e2e_wait_menu_closed()
{
    local tries=0
    while e2e_menu_open; do
        [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "a menu stayed open"
        sleep 0.1
        tries=$((tries + 1))
    done
}

# e2e_focus WINDOW: gives the window the keyboard. With no window manager nobody else does.
e2e_focus()
{
    local tries=0
    until xdotool windowfocus --sync "$1" 2>/dev/null; do
        [ "$tries" -ge 20 ] && e2e_fail "could not focus window $1"
        sleep 0.1
        tries=$((tries + 1))
    done
    # Let the toolkit take the focus change before the first key arrives.
    sleep 0.2
}

# e2e_activate WINDOW: asks the window manager to activate the window, as a click on its task
# button would.
e2e_activate()
{
    local tries=0
    until xdotool windowactivate --sync "$1" 2>/dev/null; do
        [ "$tries" -ge 20 ] && e2e_fail "could not activate window $1"
        sleep 0.1
        tries=$((tries + 1))
    done
}

# e2e_wait_active TITLE: waits until the active window (as the window manager says) has that title.
e2e_wait_active()
{
    local tries=0 active=""
    while :; do
        active=$(xdotool getactivewindow getwindowname 2>/dev/null)
        [ "$active" = "$1" ] && return 0
        [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "\"$1\" is not the active window; \"$active\" is"
        sleep 0.1
        tries=$((tries + 1))
    done
}

# e2e_click WINDOW X Y: a real left click at a point of the window (relative to its top left).
e2e_click()
{
    xdotool mousemove --sync --window "$1" "$2" "$3" click 1 || e2e_fail "xdotool click on $1"
}

# Key presses and typed ASCII text, to whichever window has the keyboard.
e2e_key() { xdotool key --clearmodifiers --delay 60 "$@" || e2e_fail "xdotool key $*"; }
e2e_type() { xdotool type --clearmodifiers --delay 30 -- "$1" || e2e_fail "xdotool type"; }

# e2e_wait_exit: waits for the program to end and puts its exit status in E2E_STATUS.
e2e_wait_exit()
{
    local tries=0
    while kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; do
        if [ "$tries" -ge $((E2E_TIMEOUT * 10)) ]; then
            e2e_fail "the program did not end within ${E2E_TIMEOUT}s"
        fi
        sleep 0.1
        tries=$((tries + 1))
    done
    wait "$E2E_PROGRAM_PID"
    E2E_STATUS=$?
    E2E_PROGRAM_PID=""
}

# e2e_wait_for_bytes FILE EXPECTED: waits a while for a write to give the file those bytes (\r and
# \n as for e2e_expect_bytes); it checks nothing itself.
e2e_wait_for_bytes()
{
    local tries=0
    until cmp -s "$1" <(printf '%b' "$2"); do
        [ "$tries" -ge 50 ] && return 0
        sleep 0.1
        tries=$((tries + 1))
    done
}

# e2e_expect_bytes FILE EXPECTED: compares the file byte for byte with EXPECTED, whose \r and \n
# stand for CR and LF.
e2e_expect_bytes()
{
    local file=$1 expected="$E2E_WORK/expected.bin"
    printf '%b' "$2" >"$expected"
    [ -f "$file" ] || e2e_fail "no file at $file"
    if ! cmp -s "$file" "$expected"; then
        e2e_log "expected bytes:"
        od -c "$expected" | sed 's/^/    /'
        e2e_log "actual bytes of $file:"
        od -c "$file" | sed 's/^/    /'
        e2e_fail "$file does not hold the expected bytes"
    fi
}
