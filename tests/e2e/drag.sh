# shellcheck shell=bash
# Dragging onto the program from another one, for the flows that drop: sourced after lib.sh, with
# the drag source program's path in E2E_DRAG_SOURCE.

# drag_to X Y ITEM...: the drag source offers the items as file locations (or, after --text, as
# text) when the button goes down on it; the pointer then moves to the point X Y of the screen as a
# hand would and lets go. Puts the source's report of the drop in E2E_DROP.
drag_to()
{
    local x=$1 y=$2 step tries=0
    shift 2
    if [ -n "${E2E_PREVIOUS_DRAG_SOURCE:-}" ]; then
        kill "$E2E_PREVIOUS_DRAG_SOURCE" 2>/dev/null
        wait "$E2E_PREVIOUS_DRAG_SOURCE" 2>/dev/null
    fi
    "$E2E_DRAG_SOURCE" "$@" >"$E2E_WORK/source.log" 2>&1 &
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
    # The source reports the drop as soon as it has sent it, but the target fetches the dragged
    # data from it afterwards: the source stays until the next drag, or until its X server ends.
    E2E_PREVIOUS_DRAG_SOURCE=$source_pid
}
