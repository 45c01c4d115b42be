#!/usr/bin/python3
"""Drives the running program through the accessibility bus (AT-SPI), as a screen reader or
a test robot does on any display server: finds its window, checks that it holds the eleven
controls at their rectangles, types 2 and 3 into the fields, presses + and reads the log.

    atspi_press.py        exits 1 with one line per failed check
"""
import sys
import time

import pyatspi

# Role, accessible name and rectangle of every control, in creation order. Roles by their
# number: at-spi2-core 2.46 (Debian 12) names a button "push button", 2.56 (Debian 13) "button".
TEXT, BUTTON, LABEL = pyatspi.ROLE_TEXT, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_LABEL
CONTROLS = [
    (TEXT, "Журнал операций", (0, 0, 250, 120)),
    (TEXT, "Первое окно", (8, 128, 105, 40)),
    (TEXT, "Второе окно", (128, 128, 105, 40)),
    (BUTTON, "+", (8, 224, 60, 40)),
    (BUTTON, "-", (80, 224, 60, 40)),
    (BUTTON, "*", (8, 280, 60, 40)),
    (BUTTON, "/", (80, 280, 60, 40)),
    (LABEL, "Первое окно", (8, 184, 120, 30)),
    (LABEL, "Второе окно", (136, 184, 120, 30)),
    (BUTTON, "%", (160, 224, 60, 40)),
    (BUTTON, "Yandex", (152, 288, 80, 22)),
]


def poll(seconds, probe):
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.2)


def find_window():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Vellaro":
            for child in app:
                if child is not None and child.name == "Велларо":
                    return child
    return None


def extents(accessible):
    # Window coordinates: a Wayland client does not know where its window is on the screen.
    e = accessible.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return (e.x, e.y, e.width, e.height)


def log_text(memo):
    text = memo.queryText()
    return text.getText(0, text.characterCount)


def main():
    failures = []
    window = poll(20, find_window)
    if window is None:
        print("atspi: no window 'Велларо' of an application 'Vellaro' on the accessibility bus", file=sys.stderr)
        return 1
    print("atspi: window %s" % (extents(window),))
    if extents(window)[2:] != (250, 336):
        failures.append("the window is %dx%d, expected 250x336" % extents(window)[2:])

    children = [window.getChildAtIndex(i) for i in range(window.childCount)]
    found = [(c.getRole(), c.name, extents(c)) for c in children]
    for c, row in zip(children, found):
        print("atspi:   %-12s %-18s %s" % ((c.getRoleName(),) + row[1:]))
    if found != CONTROLS:
        failures.append("the window's controls are %s, expected %s" % (found, CONTROLS))
        print("\n".join("atspi: %s" % f for f in failures), file=sys.stderr)
        return 1

    memo, edit1, edit2, plus = children[0], children[1], children[2], children[3]
    if log_text(memo) != "":
        failures.append("the log is not empty at start")
    edit1.queryEditableText().setTextContents("2")
    edit2.queryEditableText().setTextContents("3")
    action = plus.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        failures.append("the + button offers %s, no Press" % names)
    else:
        action.doAction(names.index("Press"))
        text = poll(10, lambda: log_text(memo) or None) or ""
        print("atspi: the log reads %r" % text)
        if text != "2+3=5":
            failures.append("the log reads %r, expected '2+3=5'" % text)

    for f in failures:
        print("atspi: %s" % f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
