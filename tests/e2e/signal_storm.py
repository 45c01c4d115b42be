#!/usr/bin/env python3
"""Sends signals to one process at given spacings, as closely as the system allows.

    signal_storm.py <pid> <signal> <pause ms> [<signal> <pause ms>]...

Each signal (TERM, INT, HUP ...) is followed by its pause. A process that is already gone
ends the storm early: what it had been sent is enough.
"""
import os
import signal
import sys
import time


def main() -> None:
    pid = int(sys.argv[1])
    plan = sys.argv[2:]
    for name, pause in zip(plan[0::2], plan[1::2]):
        try:
            os.kill(pid, getattr(signal, "SIG" + name))
        except ProcessLookupError:
            return
        time.sleep(int(pause) / 1000)


if __name__ == "__main__":
    main()
