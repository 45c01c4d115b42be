#!/usr/bin/python3
"""Prints the text of one control of the program's window whose process is given, read
through the accessibility bus (AT-SPI).

    atspi_text.py <pid> <index of the control in the window>    exits 1 if not found
"""
import sys
import time

import pyatspi


def text_of(pid, index):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != pid:
            continue
        for window in app:
            if window is not None and window.name == "Велларо":
                text = window.getChildAtIndex(index).queryText()
                return text.getText(0, text.characterCount)
    return None


def main():
    pid, index = int(sys.argv[1]), int(sys.argv[2])
    deadline = time.monotonic() + 20
    while True:
        text = text_of(pid, index)
        if text is not None:
            print(text)
            return 0
        if time.monotonic() > deadline:
            print("atspi: no window of process %d on the accessibility bus" % pid, file=sys.stderr)
            return 1
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
