#!/usr/bin/python3
"""Reads text fields of a running program over the accessibility bus, as a screen reader
does: one line per field, its text, caret and selection.

    atspi_fields.py <application> <window> <child index>...
        prints  <text>|<caret>|<start>-<end>  for each child of the window named
        (-1--1 without a selection); exits 1 without the window
    atspi_fields.py --extents <application> <window> <child index>...
        prints  <x> <y> <width> <height>  of each, on the screen
"""
import sys

import pyatspi


def find_window(application, title):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == application:
            for child in app:
                if child is not None and child.name == title:
                    return child
    return None


def main():
    args = sys.argv[1:]
    extents = args[0] == "--extents"
    if extents:
        args = args[1:]
    application, title = args[0], args[1]
    window = find_window(application, title)
    if window is None:
        print("atspi: no window '%s' of '%s' on the accessibility bus" % (title, application), file=sys.stderr)
        return 1
    for index in args[2:]:
        child = window.getChildAtIndex(int(index))
        if extents:
            e = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print("%d %d %d %d" % (e.x, e.y, e.width, e.height))
            continue
        text = child.queryText()
        start, end = (text.getSelection(0) if text.getNSelections() > 0 else (-1, -1))
        print("%s|%d|%d-%d" % (text.getText(0, -1), text.caretOffset, start, end))
    return 0


if __name__ == "__main__":
    sys.exit(main())
