#!/bin/bash
# A word dragged with the real mouse within the text area moves, and the middle button pastes the
# selection (a lone LF in it stays a lone LF): what the screen shows afterwards is what Save writes.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
command -v convert >/dev/null || { e2e_log "skipped: ImageMagick is not installed"; exit 77; }
command -v xclip >/dev/null || { e2e_log "skipped: xclip is not installed"; exit 77; }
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

# Where "beta" is on the screen: the selection the keyboard made, in the highlight colour of the
# toolkit's own style, in the window's upper half (clear of the status bar's clock); four
# characters wide. The keys are all sent before the first look, so the highlight is whole once two
# looks in a row find it the same.
selection_box()
{
    import -display "$DISPLAY" -window root "$E2E_WORK/selected.png" &&
        convert "$E2E_WORK/selected.png" -crop 1280x560+0+0 +repage -fill black +opaque '#308CC6' \
            -fill white -opaque '#308CC6' -format '%@' info: | tr 'x+' '  '
}
e2e_key ctrl+Home Right Right Right Right Right Right shift+Right shift+Right shift+Right shift+Right
box="" previous="" tries=0
until [ -n "$box" ] && [ "$box" = "$previous" ]; do
    [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "the selection did not show"
    [ "$tries" -gt 0 ] && sleep 0.1
    previous=$box
    box=$(selection_box)
    read -r width _ _ _ <<<"$box"
    [ "${width:-0}" -gt 10 ] || box=""
    tries=$((tries + 1))
done
read -r width height left top <<<"$box"
e2e_log "selection at ${width}x${height}+${left}+${top}"
y=$((top + height / 2))
x=$((left + width / 2))
# Well right of the end of the line: the drop lands at its end.
target=$((left + width + 200))

# Paced as a hand moves: the drag starts only after the pointer has travelled a few pixels with the
# button down, and the drop goes where the last move that the program answered was.
xdotool mousemove "$x" "$y" mousedown 1 sleep 0.2 \
    mousemove $((x + 4)) "$y" sleep 0.1 mousemove $((x + 20)) "$y" sleep 0.1 \
    mousemove $((target - 50)) "$y" sleep 0.1 mousemove "$target" "$y" sleep 0.3 mouseup 1 sleep 0.3 ||
    e2e_fail "xdotool drag"

# The second line's "x", lone LF and "y" become the selection; the middle button pastes them at
# the start of the first line.
e2e_key ctrl+End shift+Left shift+Left shift+Left
tries=0
until [ "$(xclip -o -selection primary 2>/dev/null)" = "$(printf 'x\ny')" ]; do
    [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "the keyboard's selection is not the primary selection"
    sleep 0.1
    tries=$((tries + 1))
done
line_start=$((left - 6 * width / 4 - 1))
xdotool mousemove "$line_start" "$y" click 2 || e2e_fail "xdotool middle click"
e2e_key ctrl+s

expected='x\nyalpha  gammabeta\r\nx\ny\r\n'
e2e_wait_for_bytes "$document" "$expected"
e2e_expect_bytes "$document" "$expected"
e2e_log "dragged, pasted and saved $document"
