"""The screen reader's side of e2e_screen_reader: finds the program's text box on the desktop's
accessibility bus, reads and edits it there, and listens while a key is typed into it. Prints
what went wrong and exits with 1 on the first fault."""

import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The toolkit's bridge answers the older text calls only, which the bindings mark as deprecated.
warnings.filterwarnings("ignore", category=DeprecationWarning)

TIMEOUT = float(sys.argv[1]) if len(sys.argv) > 1 else 20


def fail(message):
    print(f"FAILED: {message}", flush=True)
    sys.exit(1)


def expect(what, actual, expected):
    if actual != expected:
        fail(f"{what}: got {actual!r}, expected {expected!r}")


def editable_text_in(node):
    states = node.get_state_set()
    if states.contains(Atspi.StateType.EDITABLE) and states.contains(Atspi.StateType.MULTI_LINE):
        return node
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        found = child and editable_text_in(child)
        if found:
            return found
    return None


def find_text_box():
    # The program registers with the bus once it is up: poll for it.
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(index)
            if application and application.get_name() == "Orv Quillet":
                found = editable_text_in(application)
                if found:
                    return found
        time.sleep(0.2)
    fail("no editable multi-line text of the program on the accessibility bus")


def span(result):
    return (result.content, result.start_offset, result.end_offset)


box = find_text_box()
expect("role", box.get_role(), Atspi.Role.TEXT)
expect("focused", box.get_state_set().contains(Atspi.StateType.FOCUSED), True)

# The text as typed, each line break two characters, and the caret after it.
typed = "one two\r\nthree four"
expect("text", Atspi.Text.get_text(box, 0, -1), typed)
expect("character count", Atspi.Text.get_character_count(box), len(typed))
expect("caret", Atspi.Text.get_caret_offset(box), len(typed))
line = Atspi.TextBoundaryType.LINE_START
expect("line at 11", span(Atspi.Text.get_text_at_offset(box, 11, line)), ("three four", 9, 19))
expect("line before 11", span(Atspi.Text.get_text_before_offset(box, 11, line)),
       ("one two\r\n", 0, 9))
word = Atspi.TextBoundaryType.WORD_START
expect("word at 11", span(Atspi.Text.get_text_at_offset(box, 11, word)), ("three", 9, 14))

# Characters by position on the screen, and back.
screen = Atspi.CoordType.SCREEN
previous = None
for offset in range(9, 14):
    extents = Atspi.Text.get_character_extents(box, offset, screen)
    if extents.width <= 0 or (previous and extents.x <= previous.x):
        fail(f"character {offset} at x {extents.x}, width {extents.width}, "
             f"after x {previous and previous.x}")
    hit = Atspi.Text.get_offset_at_point(
        box, extents.x + extents.width // 2, extents.y + extents.height // 2, screen)
    expect(f"offset at the middle of character {offset}", hit, offset)
    previous = extents
if Atspi.Text.get_character_extents(box, 0, screen).y >= previous.y:
    fail("the first line is not above the second")

# The caret and the selection, set by the reader.
Atspi.Text.add_selection(box, 0, 3)
selection = Atspi.Text.get_selection(box, 0)
expect("selection", (selection.start_offset, selection.end_offset), (0, 3))
Atspi.Text.set_caret_offset(box, 9)
expect("caret set by the reader", Atspi.Text.get_caret_offset(box), 9)
expect("selections after a caret move", Atspi.Text.get_n_selections(box), 0)

# An edit by the reader, then a key typed by the user while the reader listens.
Atspi.EditableText.insert_text(box, 9, "NEW ", 4)
expect("text after the reader's edit", Atspi.Text.get_text(box, 0, -1), "one two\r\nNEW three four")

heard = []
loop = GLib.MainLoop()


def on_event(event):
    heard.append((event.type, event.detail1, event.detail2))
    if event.type == "object:text-caret-moved" and event.detail1 == 14:
        loop.quit()


listener = Atspi.EventListener.new(on_event)
for kind in ("object:text-changed:insert", "object:text-caret-moved"):
    listener.register(kind)
subprocess.run(["xdotool", "type", "--clearmodifiers", "x"], check=True)
GLib.timeout_add(int(TIMEOUT * 1000), loop.quit)
loop.run()
expect("what the reader heard of the typed key", heard,
       [("object:text-changed:insert", 13, 1), ("object:text-caret-moved", 14, 0)])
expect("text after the typed key", Atspi.Text.get_text(box, 0, -1), "one two\r\nNEW xthree four")
print("the reader read, edited and heard the text box", flush=True)
