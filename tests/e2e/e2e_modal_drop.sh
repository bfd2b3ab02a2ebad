#!/bin/bash
# While a dialog that acts modal shows, nothing dropped on the main window gets behind it: a file
# does not open and text is not inserted. Once the dialog is closed, drops work again.
# Arguments: the built program, the folder of default settings files, the drag source program.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=drag.sh
source "$(dirname "$0")/drag.sh"
e2e_setup "$1" "$2"
E2E_DRAG_SOURCE=$3
[ -x "$E2E_DRAG_SOURCE" ] || e2e_fail "no drag source at $E2E_DRAG_SOURCE"
main_title="Orv Quillet - New Text Document"
printf 'dropped file\r\n' >"$E2E_FILES/dropped.txt"
target="$E2E_FILES/kept.txt"

e2e_start
e2e_wait_window "$main_title"
main=$E2E_WINDOW
e2e_focus "$main"
e2e_type "abc"
eval "$(xdotool getwindowgeometry --shell "$main")"

for dialog in "Go To Line:ctrl+g" "Font:alt+o f"; do
    title=${dialog%%:*}
    e2e_focus "$main"
    # shellcheck disable=SC2086  # the keys are separate words
    e2e_key ${dialog#*:}
    e2e_wait_window "$title"
    eval "$(xdotool getwindowgeometry --shell "$E2E_WINDOW" | sed 's/^/DIALOG_/')"
    # A point of the text that the dialog does not cover.
    at_x=$((X + 40)) at_y=$((Y + HEIGHT - 60))
    if [ "$at_y" -ge "$DIALOG_Y" ] && [ "$at_y" -le $((DIALOG_Y + DIALOG_HEIGHT)) ] \
        && [ "$at_x" -ge "$DIALOG_X" ] && [ "$at_x" -le $((DIALOG_X + DIALOG_WIDTH)) ]; then
        at_y=$((Y + 60))
    fi
    drag_to "$at_x" "$at_y" "$E2E_FILES/dropped.txt"
    [ "$E2E_DROP" = "drop action 0" ] || e2e_fail "a file dropped behind $title ended as \"$E2E_DROP\""
    drag_to "$at_x" "$at_y" --text "dropped words"
    [ "$E2E_DROP" = "drop action 0" ] || e2e_fail "text dropped behind $title ended as \"$E2E_DROP\""
    e2e_has_window "Save" && e2e_fail "a drop behind $title asked to save"
    e2e_has_window "$main_title" || e2e_fail "a drop behind $title changed the document"
    e2e_focus "$(xdotool search --onlyvisible --name "^$title\$" | head -1)"
    e2e_key Escape
    e2e_wait_no_window "$title"
    e2e_log "drops refused behind $title"
done

e2e_focus "$main"
e2e_key ctrl+s
e2e_answer_file_dialog "Save As" "$target"
e2e_wait_window "Orv Quillet - $target"
e2e_expect_bytes "$target" 'abc\r\n'
# With no dialog, text dropped on the text goes in again.
drag_to $((X + 40)) $((Y + 60)) --text "dropped words"
[ "$E2E_DROP" != "drop action 0" ] || e2e_fail "a drop with no dialog showing was refused"
e2e_log "no drop got behind a dialog that acts modal; without one, drops are taken"
