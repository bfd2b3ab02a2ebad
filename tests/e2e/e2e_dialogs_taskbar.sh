#!/bin/bash
# The dialogs stay out of the taskbar: each carries the skip-taskbar state when it shows, the
# second time as well, while the main window keeps its button.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"

# The window's states as xprop prints them.
states() { xprop -id "$1" _NET_WM_STATE 2>/dev/null; }

# expect_dialog KEYS TITLE: opens the dialog with the keys, checks it, closes it with Esc.
expect_dialog()
{
    e2e_focus "$main"
    e2e_key "$1"
    e2e_wait_window "$2"
    local dialog=$E2E_WINDOW
    case "$(states "$dialog")" in
    *_NET_WM_STATE_SKIP_TASKBAR*) e2e_log "\"$2\" is kept out of the taskbar" ;;
    *) e2e_fail "\"$2\" would show in the taskbar: $(states "$dialog")" ;;
    esac
    e2e_focus "$dialog"
    e2e_key Escape
    e2e_wait_no_window "$2"
}

e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
main=$E2E_WINDOW
e2e_focus "$main"
e2e_type "text to find"

expect_dialog ctrl+f "Find"
expect_dialog ctrl+f "Find"
expect_dialog ctrl+h "Replace"
expect_dialog ctrl+g "Go To Line"

case "$(states "$main")" in
*_NET_WM_STATE_SKIP_TASKBAR*) e2e_fail "the main window was kept out of the taskbar" ;;
esac
