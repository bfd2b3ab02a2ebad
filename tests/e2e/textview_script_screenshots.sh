#!/bin/bash
# Not a test: pictures of the text area for checking by eye that every line is drawn right, at scale
# factors 1 and 2: tab-separated rows whose columns line up, lines of Chinese, Arabic, emoji,
# Devanagari and accented Latin that keep to their own rows, a long line scrolled to where it is
# cut for shaping, a selection across lines of mixed heights, a Chinese line among Latin ones (only
# it taller, and as tall as the rest once its character is deleted), and long lines whose
# directions mix in runs longer than a piece.
# Arguments: the built program, the folder of default settings files, the folder for the pictures.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
out=$(readlink -f "$3")
mkdir -p "$out"
command -v import >/dev/null || { e2e_log "import (imagemagick) is needed"; exit 1; }
command -v python3 >/dev/null || { e2e_log "python3 is needed"; exit 1; }
e2e_setup "$1" "$2"
e2e_start_window_manager

# The long line comes last, so that Ctrl+End shows its end and the place where it is cut, at about
# 4,096 characters: tab-separated cells, then emoji clusters, accents and a Hebrew word.
lines="$E2E_FILES/lines.txt"
python3 - "$lines" <<'PY'
import sys
rows = [
    "Tab-separated rows, each column on a stop of 8 average widths:",
    "username\tpassword\tcomment",
    "alice\ts3cret\tfirst user",
    "bartholomew\tpw\ta name longer than a stop",
    "abc\tX",
    "abcdefgh\tX",
    "a\tb\tc\td\te\tf\tg",
    "\t\tindented by two tabs",
    "Chinese \u4e2d\u6587\u7684\u4e00\u884c\uff0c\u6c49\u5b57\u5728\u8fd9\u91cc\u3002 gjpqy",
    "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645\u060c \u0633\u0637\u0631 \u0645\u0646 \u0627\u0644\u064a\u0645\u064a\u0646",
    "Emoji \U0001F600 \U0001F44B\U0001F3FD \U0001F1E9\U0001F1EA \U0001F468\u200d\U0001F469\u200d\U0001F467\u200d\U0001F466 \u2728 gjpqy",
    "Devanagari \u0928\u092e\u0938\u094d\u0924\u0947 \u0926\u0941\u0928\u093f\u092f\u093e \u0915\u094d\u0937\u0924\u094d\u0930\u093f\u092f \u0930\u0942\u092a",
    "Accents \u00c5ngstr\u00f6m \u00c9\u00ce\u00d5 \u01fa\u01fc y\u0327 gjpqy under the line above",
    "Thai \u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35 \u0e0d\u0e39 \u0e0e\u0e39 marks above and below",
]
cells = ["cell%d" % n + "x" * (n % 9) for n in range(1000)]
long_line = ""
n = 0
while len(long_line) < 4070:
    long_line += cells[n] + "\t"
    n += 1
while len(long_line) < 4110:
    long_line += "\U0001F44B\U0001F3FD\U0001F1E9\U0001F1EAe\u0301 word\t"
long_line += "\u05e9\u05dc\u05d5\u05dd after %d characters END" % len(long_line)
rows.append(long_line)
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    f.write("\r\n".join(rows) + "\r\n")
PY

heights="$E2E_FILES/heights.txt"
bidi="$E2E_FILES/bidi.txt"
python3 - "$bidi" <<'PY'
import sys
hebrew = "Latin " + "".join("\u05e9\u05dc\u05d5\u05dd %d " % n for n in range(1, 1001))
latin = "\u05e9\u05dc\u05d5\u05dd " + "".join("hello %d " % n for n in range(1, 1001))
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    f.write(latin + "\r\n" + hebrew + "\r\nshort line\r\n")
PY

shoot()
{
    sleep 0.8
    import -window "$E2E_WINDOW" "$out/textview-script-$1-${scale}x.png"
    e2e_log "$1: $out/textview-script-$1-${scale}x.png"
}

for scale in 1 2; do
    export QT_SCALE_FACTOR=$scale
    e2e_start "$lines"
    e2e_wait_window "Orv Quillet - $lines"
    e2e_activate "$E2E_WINDOW"
    shoot lines

    # From the middle of the Chinese line to the middle of the Thai line.
    e2e_key ctrl+Home Down Down Down Down Down Down Down Down End Left Left Left Left Left Left \
        shift+Down shift+Down shift+Down shift+Down shift+Down
    shoot selection

    e2e_key ctrl+End
    shoot long-line-cut

    kill "$E2E_PROGRAM_PID"
    wait "$E2E_PROGRAM_PID" 2>/dev/null
    E2E_PROGRAM_PID=""

    # A right-to-left line of Latin words opens at its start, on the right; below it a Latin line
    # whose Hebrew words read right to left, shown from the middle of the line.
    e2e_start "$bidi"
    e2e_wait_window "Orv Quillet - $bidi"
    e2e_activate "$E2E_WINDOW"
    shoot bidi-open
    e2e_key Down End
    shoot bidi-end
    kill "$E2E_PROGRAM_PID"
    wait "$E2E_PROGRAM_PID" 2>/dev/null
    E2E_PROGRAM_PID=""

    printf 'a\r\nb\r\nc\r\n\xe4\xb8\xad\r\nd\r\ne\r\nf\r\n' >"$heights"
    e2e_start "$heights"
    e2e_wait_window "Orv Quillet - $heights"
    e2e_activate "$E2E_WINDOW"
    shoot heights
    # The Chinese character deleted: its line as tall as the others again.
    e2e_key ctrl+Home Down Down Down End BackSpace
    shoot heights-deleted
    # Saved, so that no recovery copy of a changed text greets the next start.
    e2e_key ctrl+s
    sleep 1
    kill "$E2E_PROGRAM_PID"
    wait "$E2E_PROGRAM_PID" 2>/dev/null
    E2E_PROGRAM_PID=""
done
