#!/bin/bash
# Under a window manager, with the Font dialog open, real clicks on the main window bring the
# dialog back and reach nothing behind it: a click on the text, on the menu bar (and where its
# Open item would be), and a click after another program had the focus. Keys typed after each
# click land in the dialog, never in the document, which is saved at the end to prove it.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
e2e_start_window_manager
main_title="Orv Quillet - New Text Document"
target="$E2E_FILES/document.txt"

# no_other_window: fails when a window other than the main window and the Font dialog shows, as
# a command started from the main window's menu would show one.
no_other_window()
{
    local id name
    for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        name=$(xdotool getwindowname "$id" 2>/dev/null)
        case "$name" in
        "$main_title" | "Font" | "Another Program") ;;
        *) e2e_fail "\"$name\" opened from behind the Font dialog" ;;
        esac
    done
}

e2e_start
e2e_wait_window "$main_title"
main=$E2E_WINDOW
e2e_activate "$main"
e2e_wait_active "$main_title"
e2e_type "abc"

e2e_key alt+o f
e2e_wait_window "Font"
e2e_wait_active "Font"

e2e_log "a click on the text"
e2e_click "$main" 300 200
e2e_wait_active "Font"
e2e_type "x"

e2e_log "a click on the File menu, then where its Open item would be"
e2e_click "$main" 20 10
e2e_click "$main" 40 57
e2e_wait_active "Font"
e2e_type "y"
no_other_window

e2e_log "a click after another program had the focus"
xmessage -title "Another Program" "another program" >/dev/null 2>&1 &
other=$!
e2e_wait_window "Another Program"
e2e_click "$E2E_WINDOW" 20 10
e2e_wait_active "Another Program"
# The toolkit takes the focus as lost only when no window of its own gains it within 100 ms;
# a user stays longer in another program than that.
sleep 0.5
e2e_click "$main" 300 200
e2e_wait_active "Font"
e2e_type "z"
kill "$other" 2>/dev/null
wait "$other" 2>/dev/null

# Esc goes to the dialog, which the rule kept active; then the main window is the user's again.
e2e_key Escape
no_other_window
e2e_wait_no_window "Font"
e2e_activate "$main"
e2e_wait_active "$main_title"
e2e_key ctrl+s
e2e_wait_window "Save As"
e2e_activate "$E2E_WINDOW"
e2e_key ctrl+a
e2e_type "$target"
e2e_key Return
e2e_wait_window "Orv Quillet - $target"
e2e_expect_bytes "$target" 'abc\r\n'
e2e_log "the document holds only what was typed before the dialog opened"
