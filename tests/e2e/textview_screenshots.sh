#!/bin/bash
# Not a test: pictures of the text area on a 50 MB file for checking by eye: its top, middle and
# end, its long first line scrolled to the right, and a selection over several lines.
# Arguments: the built program, the folder of default settings files, the folder for the pictures,
# and optionally the scale factor (1 unless given).
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
out=$(readlink -f "$3")
scale=${4:-1}
mkdir -p "$out"
command -v import >/dev/null || { e2e_log "import (imagemagick) is needed"; exit 1; }
command -v python3 >/dev/null || { e2e_log "python3 is needed"; exit 1; }
e2e_setup "$1" "$2"
e2e_start_window_manager
export QT_SCALE_FACTOR=$scale

# Numbered CR LF lines of 60-80 characters, after a first line of 100,000 characters that ends in
# a marker, a right-to-left line and a line of a combining script.
big="$E2E_FILES/big.txt"
python3 - "$big" <<'PY'
import sys
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    f.write("long line " + "0123456789" * 10000 + " END OF THE LONG LINE\r\n")
    f.write("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd, right to left\r\n")
    f.write("\u0928\u092e\u0938\u094d\u0924\u0947 \u0926\u0941\u0928\u093f\u092f\u093e, a combining script\r\n")
    size, n = 0, 0
    while size < 50 * 1024 * 1024:
        line = "line %d " % n + "abcdefghij klmnopqrs "[: 1 + n % 20] * 3
        line = (line + " tuvwxyz" * 10)[: 60 + n % 21] + "\r\n"
        f.write(line)
        size += len(line)
        n += 1
PY

shoot()
{
    sleep 0.8
    import -window root "$out/textview-$1-${scale}x.png"
    e2e_log "$1: $out/textview-$1-${scale}x.png"
}

e2e_start "$big"
e2e_wait_window "Orv Quillet - $big"
xdotool windowactivate --sync "$E2E_WINDOW" 2>/dev/null
shoot top

# The vertical scroll bar's handle dragged from the top to half way down: a jump to the middle.
main=$E2E_WINDOW
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH - 9 * scale)) $((52 * scale)) mousedown 1 \
    mousemove --window "$main" $((WIDTH - 9 * scale)) $((HEIGHT / 2)) sleep 0.3 mouseup 1
shoot middle

e2e_key ctrl+End
shoot end

e2e_key ctrl+Home End
shoot long-line-right

e2e_key ctrl+Home Down Down Down Right Right Right shift+Down shift+Down shift+Down shift+Down shift+End
shoot selection
