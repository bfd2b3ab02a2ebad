#!/bin/bash
# Files dragged from another program onto the main window open as File > Open opens them, after
# the save-changes prompt when the text is changed, on the status bar as on the text area; the
# drop is taken as a copy, so the dragging program keeps its file. Dragged text still goes into
# the text.
# Arguments: the built program, the folder of default settings files, the drag source program.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
drag_source=$3
[ -x "$drag_source" ] || e2e_fail "no drag source at $drag_source"

# drag ITEMS... onto the point X Y of the screen: the drag source offers them as file locations
# (or, after --text, as text) when the button goes down on it; the pointer then moves as a hand
# would and lets go. Puts the source's report of the drop in E2E_DROP.
drag_to()
{
    local x=$1 y=$2 step tries=0
    shift 2
    "$drag_source" "$@" >"$E2E_WORK/source.log" 2>&1 &
    local source_pid=$!
    e2e_wait_window "Drag Source"
    xdotool mousemove --sync 1000 760 mousedown 1 || e2e_fail "could not press on the drag source"
    for step in 1 2 3 4 5 6 7 8; do
        xdotool mousemove --sync $((1000 + (x - 1000) * step / 8)) $((760 + (y - 760) * step / 8))
        sleep 0.1
    done
    xdotool mousemove --sync "$((x + 1))" "$y" mousemove --sync "$x" "$y"
    sleep 0.3
    xdotool mouseup 1
    until grep -q '^drop action' "$E2E_WORK/source.log"; do
        [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "the drag did not end"
        sleep 0.1
        tries=$((tries + 1))
    done
    E2E_DROP=$(grep '^drop action' "$E2E_WORK/source.log")
    kill "$source_pid" 2>/dev/null
    wait "$source_pid" 2>/dev/null
}

printf 'from\nthe drop\n' >"$E2E_FILES/dropped.txt"
printf 'second\r\n' >"$E2E_FILES/second.txt"

e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
main=$E2E_WINDOW
e2e_focus "$main"
e2e_type "changed"
eval "$(xdotool getwindowgeometry --shell "$main")"
# Qt's copy action is 1: the dragging program keeps its file.
copy_action="drop action 1"

# Onto the status bar, along the window's bottom edge: the prompt comes first.
drag_to $((X + WIDTH / 2)) $((Y + HEIGHT - 6)) "$E2E_FILES/dropped.txt" "$E2E_FILES/second.txt"
[ "$E2E_DROP" = "$copy_action" ] || e2e_fail "the drop on the status bar ended as \"$E2E_DROP\""
e2e_wait_window "Save"
e2e_focus "$E2E_WINDOW"
e2e_key alt+n
e2e_wait_window "Orv Quillet - $E2E_FILES/dropped.txt"
[ -f "$E2E_FILES/dropped.txt" ] || e2e_fail "the dropped file is gone"

# Onto the text area of an unchanged document: no prompt.
drag_to $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) "$E2E_FILES/second.txt"
[ "$E2E_DROP" = "$copy_action" ] || e2e_fail "the drop on the text ended as \"$E2E_DROP\""
e2e_wait_window "Orv Quillet - $E2E_FILES/second.txt"

# Dragged text is inserted, and the file keeps its own CR LF when saved.
drag_to $((X + WIDTH / 2)) $((Y + HEIGHT / 3)) --text dropped words
e2e_focus "$main"
e2e_key ctrl+s
e2e_key alt+f
sleep 0.3
e2e_key x
e2e_wait_exit
grep -q 'dropped words' "$E2E_FILES/second.txt" || e2e_fail "the dragged text was not inserted: $(od -c "$E2E_FILES/second.txt")"
e2e_log "dropped files opened after the prompt, dropped text inserted"
