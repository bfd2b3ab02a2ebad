#!/bin/bash
# A word dragged with the real mouse within the text area moves, and the middle button pastes the
# selection (a lone LF in it stays a lone LF): what the screen shows afterwards is what Save writes.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
command -v convert >/dev/null || { e2e_log "skipped: ImageMagick is not installed"; exit 77; }
document="$E2E_FILES/notes.txt"
printf 'alpha beta gamma\r\nx\ny\r\n' >"$document"

e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
main=$E2E_WINDOW
e2e_focus "$main"
e2e_key ctrl+o
e2e_answer_file_dialog "Open" "$document"
e2e_wait_window "Orv Quillet - $document"
e2e_focus "$main"

# Where "beta" is on the screen: the part of the window's upper half (clear of the status bar's
# clock) that changes when the keyboard selects it; four characters wide.
e2e_key ctrl+Home Right Right Right Right Right Right
sleep 0.3
import -display "$DISPLAY" -window root "$E2E_WORK/before.png"
e2e_key shift+Right shift+Right shift+Right shift+Right
sleep 0.3
import -display "$DISPLAY" -window root "$E2E_WORK/selected.png"
read -r width height left top < <(convert "$E2E_WORK/before.png" "$E2E_WORK/selected.png" \
    -compose difference -composite -crop 1280x560+0+0 -threshold 20% -format '%@' info: |
    tr 'x+' '  ')
[ "${width:-0}" -gt 10 ] || e2e_fail "the selection did not show"
e2e_log "selection at ${width}x${height}+${left}+${top}"
y=$((top + height / 2))
x=$((left + width / 2))
# Well right of the end of the line: the drop lands at its end.
target=$((left + width + 200))

xdotool mousemove "$x" "$y" mousedown 1 sleep 0.2 \
    mousemove $((x + 4)) "$y" sleep 0.1 mousemove $((x + 20)) "$y" sleep 0.1 \
    mousemove $((target - 50)) "$y" sleep 0.1 mousemove "$target" "$y" sleep 0.3 mouseup 1 sleep 0.3 ||
    e2e_fail "xdotool drag"

# The second line's "x", lone LF and "y" become the selection; the middle button pastes them at
# the start of the first line.
e2e_key ctrl+End shift+Left shift+Left shift+Left
sleep 0.2
line_start=$((left - 6 * width / 4 - 1))
xdotool mousemove "$line_start" "$y" click 2 sleep 0.3 || e2e_fail "xdotool middle click"
e2e_key ctrl+s

expected='x\nyalpha  gammabeta\r\nx\ny\r\n'
e2e_wait_for_bytes "$document" "$expected"
e2e_expect_bytes "$document" "$expected"
e2e_log "dragged, pasted and saved $document"
