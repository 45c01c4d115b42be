#!/usr/bin/python3
"""What a screen reader hears from the operand field against a line edit, over the real
accessibility bus: in the running edit_pair, the same seeded xdotool key scripts are played
in the line edit and in the field, the AT-SPI events each sends after every key are recorded
and compared, and so are the answers to the text queries after each script.

Kept on purpose, and counted rather than compared: the field tells of the caret moving while
a selection is made (the line edit leaves that to the selection's news), of the text an
undo changes, and nothing of a key that leaves the selection as it was (the line edit
repeats it). Character extents are not compared: the field's are exact, the line edit's
are off by its margins.

    atspi_events.py <scripts> <seed> <window id>    exits 1 with the first differences

Needs VELLARO_WINDOW_PING, the path of window_ping.
"""
import os
import random
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

EVENTS = ["object:text-changed", "object:text-caret-moved", "object:text-selection-changed",
          "object:state-changed:focused"]
# Keys on which the two edit alike; word steps, undo grouping and Left/Right on a selection
# are the editing model's and have their own comparison.
KEYS = ["BackSpace", "Delete", "Home", "End", "shift+Left", "shift+Right", "shift+Home", "shift+End",
        "ctrl+a", "Return"]
LETTERS = ["1", "2", "comma", "5", "space", "e", "minus", "Cyrillic_shorti", "ssharp"]

recorded = []


def on_event(event):
    recorded.append(event)


def settle(widget):
    """Lets in every event of the input sent so far. Qt answers a ping as it reads it, and the
    keys read with it in their turn before it reads again: a second ping is answered once the
    input before the first is handled and its events sent; a question over the bus asked after
    that is answered after those events, which come in ahead of the answer."""
    for _ in range(2):
        subprocess.run([os.environ["VELLARO_WINDOW_PING"], window_id, "20"], check=True, stdout=subprocess.DEVNULL)
    widget.queryText().caretOffset
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def find_pair():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "edit_pair":
            for window in app:
                if window is not None and window.name == "edit pair":
                    return window
    return None


def describe(event):
    kind = event.type
    if kind.startswith("object:text-changed"):
        return "%s %d %d %r" % (kind, event.detail1, event.detail2, event.any_data)
    if kind.startswith("object:text-caret-moved"):
        return "caret %d" % event.detail1
    if kind.startswith("object:text-selection-changed"):
        return "selection"
    return "%s %d" % (kind, event.detail1)


def events_of(widget):
    return [describe(e) for e in recorded if e.source == widget]


def answers(widget):
    text = widget.queryText()
    count = text.characterCount
    out = ["count %d caret %d text %r" % (count, text.caretOffset, text.getText(0, -1))]
    out += ["selection %d-%d" % text.getSelection(i) for i in range(text.getNSelections())]
    for offset in range(count + 1):
        for boundary in (pyatspi.TEXT_BOUNDARY_CHAR, pyatspi.TEXT_BOUNDARY_LINE_START):
            out.append("at %d %s %r" % (offset, boundary, tuple(text.getTextAtOffset(offset, boundary))))
            out.append("before %d %s %r" % (offset, boundary, tuple(text.getTextBeforeOffset(offset, boundary))))
            out.append("after %d %s %r" % (offset, boundary, tuple(text.getTextAfterOffset(offset, boundary))))
    return out


def click(widget):
    e = widget.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2),
                    "click", "1"], check=True)


def key(name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)


def selection_of(widget):
    text = widget.queryText()
    return tuple(text.getSelection(0)) if text.getNSelections() > 0 else None


def play(widget, script):
    """For each key of the script: the events after it, and the selection before and after."""
    widget.queryEditableText().setTextContents("")
    click(widget)
    settle(widget)
    steps = []
    for name in script:
        before = selection_of(widget)
        del recorded[:]
        key(name)
        settle(widget)
        steps.append((events_of(widget), before, selection_of(widget)))
    return steps


def normalise(name, line_step, field_step, counts):
    """Drops what is different on purpose, and counts it."""
    line, line_before, line_after = line_step
    field, _, field_after = field_step
    if field_after is not None:
        if len([e for e in field if e.startswith("caret")]) > len([e for e in line if e.startswith("caret")]):
            counts["caret news while selecting"] += 1
        line = [e for e in line if not e.startswith("caret")]
        field = [e for e in field if not e.startswith("caret")]
    if name == "ctrl+z":
        if len(field) > len(line):
            counts["text news on undo"] += 1
        line = [e for e in line if not e.startswith("object:text-changed")]
        field = [e for e in field if not e.startswith("object:text-changed")]
    if line == ["selection"] and not field and line_before == line_after:
        counts["repeated selection news"] += 1
        line = []
    return line, field


window_id = None


def main():
    global window_id
    scripts, seed, window_id = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    deadline = time.monotonic() + 30
    window = None
    while window is None and time.monotonic() < deadline:
        window = find_pair()
        time.sleep(0.2)
    if window is None:
        print("atspi_events: no edit_pair window on the accessibility bus", file=sys.stderr)
        return 1
    line_widget, field_widget = window.getChildAtIndex(0), window.getChildAtIndex(1)
    pyatspi.Registry.registerEventListener(on_event, *EVENTS)
    generator = random.Random(seed)
    compared = 0
    differences = []
    counts = {"caret news while selecting": 0, "text news on undo": 0, "repeated selection news": 0}
    for number in range(scripts):
        script = [generator.choice(KEYS) if generator.random() < 0.5 else generator.choice(LETTERS)
                  for _ in range(generator.randint(1, 8))]
        if all(name in LETTERS for name in script) and generator.random() < 0.5:
            script.append("ctrl+z")  # typing alone undoes as one step in both
        from_line = play(line_widget, script)
        line_answers = answers(line_widget)
        from_field = play(field_widget, script)
        field_answers = answers(field_widget)
        for index, name in enumerate(script):
            line, field = normalise(name, from_line[index], from_field[index], counts)
            compared += len(line)
            if line != field:
                differences.append("script %d %s, key %d (%s):\n  line edit: %s\n  field:     %s"
                                   % (number, script, index, name, line, field))
                break
        if line_answers != field_answers:
            first = next(i for i in range(min(len(line_answers), len(field_answers)))
                         if line_answers[i] != field_answers[i]) if line_answers[:1] == field_answers[:1] else 0
            differences.append("script %d %s, text queries:\n  line edit: %s\n  field:     %s"
                               % (number, script, line_answers[first], field_answers[first]))
    print("atspi_events: %d scripts, %d events compared, %d differences; kept on purpose: %s"
          % (scripts, compared, len(differences), ", ".join("%d %s" % (n, k) for k, n in counts.items())))
    for d in differences[:5]:
        print("atspi_events: " + d, file=sys.stderr)
    if compared == 0:
        print("atspi_events: no event was heard", file=sys.stderr)
        return 1
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
