#!/bin/bash
# Not a test: takes a picture of every window of the program under a window manager, for checking
# captions and layout by eye at a given scale factor.
# Arguments: the built program, the folder of default settings files, the folder for the pictures,
# and optionally the scale factor (1 unless given).
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
out=$(readlink -f "$3")
scale=${4:-1}
mkdir -p "$out"
command -v import >/dev/null || { e2e_log "import (imagemagick) is needed"; exit 1; }
e2e_setup "$1" "$2"
e2e_start_window_manager
export QT_SCALE_FACTOR=$scale

# shoot NAME TITLE: waits for the window and saves the whole screen and the window alone.
shoot()
{
    e2e_wait_window "$2"
    local window=$E2E_WINDOW
    # Let the window paint after it maps; the pictures are for a person, not a check.
    sleep 0.8
    import -window root "$out/$1-screen-${scale}x.png"
    import -window "$window" "$out/$1-${scale}x.png"
    e2e_log "$1: $out/$1-${scale}x.png"
}

# close TITLE: Esc to the window with that title.
close()
{
    e2e_wait_window "$1"
    xdotool windowactivate --sync "$E2E_WINDOW" 2>/dev/null
    e2e_key Escape
    e2e_wait_no_window "$1"
}

activate_main()
{
    xdotool windowactivate --sync "$main" 2>/dev/null
    sleep 0.3
}

e2e_start
e2e_wait_window "Orv Quillet - New Text Document"
main=$E2E_WINDOW
activate_main
e2e_type "some text"
shoot main "Orv Quillet - New Text Document"

for dialog in "ctrl+f Find find" "ctrl+h Replace replace" "ctrl+g Go+To+Line goto"; do
    read -r keys title name <<<"$dialog"
    title=${title//+/ }
    activate_main
    e2e_key "$keys"
    shoot "$name" "$title"
    close "$title"
done

activate_main
e2e_key alt+o f
shoot font "Font"
close "Font"

activate_main
e2e_key alt+h h
shoot help "Orv Quillet Help"
close "Orv Quillet Help"

activate_main
e2e_key ctrl+d
shoot about "About"
close "About"

# The status bar shows from the default settings; a click on its first panel customizes it.
activate_main
eval "$(xdotool getwindowgeometry --shell "$main")"
e2e_click "$main" 30 $((HEIGHT - 8))
shoot customize "Customize Status Bar"
close "Customize Status Bar"
