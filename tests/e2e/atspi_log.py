#!/usr/bin/python3
"""What a screen reader hears from the log of the running program, over the real
accessibility bus: the news of each line the program writes, of typing, of a selection
deleted and of an undo, each with its text; the log read by line, word and character; and a
screen reader's own edit of it.

    atspi_log.py        exits 1 with one line per failed check
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

EVENTS = ["object:text-changed", "object:text-caret-moved", "object:text-selection-changed"]
recorded = []
failures = []


def on_event(event):
    recorded.append(event)


def pump(quiet=0.3, longest=5.0):
    """Lets the events in until none has come for `quiet` seconds."""
    context = GLib.MainContext.default()
    start = last = time.monotonic()
    count = len(recorded)
    while time.monotonic() - start < longest:
        while context.iteration(False):
            pass
        if len(recorded) != count:
            count = len(recorded)
            last = time.monotonic()
        elif time.monotonic() - last > quiet:
            return
        time.sleep(0.02)


def find_window():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Vellaro":
            for child in app:
                if child is not None and child.name == "Велларо":
                    return child
    return None


def describe(event):
    kind = event.type
    if kind.startswith("object:text-changed"):
        return "%s %d %d %r" % (kind[len("object:text-changed:"):], event.detail1, event.detail2, event.any_data)
    if kind.startswith("object:text-caret-moved"):
        return "caret %d" % event.detail1
    return "selection"


def heard(memo, action, *expected, exact=True):
    """Runs action, then checks what the log said of it."""
    del recorded[:]
    action()
    pump()
    said = [describe(e) for e in recorded if e.source == memo]
    print("atspi_log: %s" % said)
    if exact and said != list(expected):
        failures.append("the log said %s, expected %s" % (said, list(expected)))
    if not exact and not all(e in said for e in expected):
        failures.append("the log said %s, expected %s among it" % (said, list(expected)))


def check(what, got, expected):
    print("atspi_log: %s: %r" % (what, got))
    if got != expected:
        failures.append("%s: %r, expected %r" % (what, got, expected))


def key(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)


def main():
    deadline = time.monotonic() + 20
    window = None
    while window is None and time.monotonic() < deadline:
        window = find_window()
        time.sleep(0.2)
    if window is None:
        print("atspi_log: no window 'Велларо' of an application 'Vellaro' on the accessibility bus", file=sys.stderr)
        return 1
    memo, edit1, edit2, plus = (window.getChildAtIndex(i) for i in range(4))
    check("the log's role and name", (memo.getRole(), memo.name), (pyatspi.ROLE_TEXT, "Журнал операций"))
    states = memo.getState()
    check("the log's states", [states.contains(s) for s in (pyatspi.STATE_EDITABLE, pyatspi.STATE_MULTI_LINE,
                                                           pyatspi.STATE_FOCUSABLE)], [True, True, True])
    pyatspi.Registry.registerEventListener(on_event, *EVENTS)
    text = memo.queryText()
    edit1.queryEditableText().setTextContents("2")
    edit2.queryEditableText().setTextContents("3")
    action = plus.queryAction()
    press = [action.getName(i) for i in range(action.nActions)].index("Press")

    # The program's lines: the first on the first line, the next on a line of its own.
    heard(memo, lambda: action.doAction(press), "insert 0 5 '2+3=5'")
    heard(memo, lambda: action.doAction(press), "insert 5 6 '\\n2+3=5'")
    check("the log", text.getText(0, -1), "2+3=5\n2+3=5")
    check("the second line", tuple(text.getTextAtOffset(8, pyatspi.TEXT_BOUNDARY_LINE_START)), ("2+3=5", 6, 11))
    check("the word at 8", tuple(text.getTextAtOffset(8, pyatspi.TEXT_BOUNDARY_WORD_START))[0], "3")
    check("the character at 9", tuple(text.getTextAtOffset(9, pyatspi.TEXT_BOUNDARY_CHAR)), ("=", 9, 10))

    # The user types at the end of the log, selects all of it and deletes it, and takes that back.
    e = memo.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(e.x + e.width // 2), str(e.y + e.height - 10),
                    "click", "1"], check=True)
    pump()
    key("ctrl+End")
    pump()
    check("the caret at the end", text.caretOffset, 11)
    heard(memo, lambda: key("x"), "insert 11 1 'x'", "caret 12")
    check("the caret", text.caretOffset, 12)
    heard(memo, lambda: key("ctrl+a"), "selection")
    check("the selection", tuple(text.getSelection(0)), (0, 12))
    heard(memo, lambda: key("Delete"), "delete 0 12 '2+3=5\\n2+3=5x'", "caret 0", "selection")
    check("the log after Delete", text.getText(0, -1), "")
    heard(memo, lambda: key("ctrl+z"), "insert 0 12 '2+3=5\\n2+3=5x'", "caret 12")
    check("the log after the undo", text.getText(0, -1), "2+3=5\n2+3=5x")

    # A screen reader's own edit, one step the user can take back.
    memo.queryEditableText().insertText(0, "ab\n", 3)
    pump()
    check("the log after an insertion over the bus", text.getText(0, -1), "ab\n2+3=5\n2+3=5x")
    key("ctrl+z")
    pump()
    check("the log after its undo", text.getText(0, -1), "2+3=5\n2+3=5x")

    for f in failures:
        print("atspi_log: %s" % f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
