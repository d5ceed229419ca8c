#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Screenshots of the window's three pages at 100 %, 125 % and 150 % with a stored location
(Berlin), for looking at by eye, on a screen large enough for the window at 150 %:
    cmake/xvfb-session --screen 1920x1080x24 --wm -- tests/gui/shots.py PROGRAM OUTDIR
Each shot waits for the page's values and for the window to stop repainting.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from walk import BERLIN, Window, run  # noqa: E402


def main(args):
    program, out = args
    for scale in (0, 1, 2):
        percent = 100 + scale * 25
        with Window(program, out, location=BERLIN, scale=scale, log="shots-%d" % percent) as w:
            w.start()
            w.wait(lambda: w.obj("panel")["entry"], "the panel's first record")
            w.wait(lambda: w.prop("textsPage", "text"), "the texts page's text")
            w.shot("window-%d" % percent)
            w.click("pageButtonCalendar")
            w.wait_item("exportButton", lambda i: i["visible"], "the calendar page")
            w.shot("calendar-%d" % percent)
            w.click("pageButtonSettings")
            w.wait_item("settingsPage", lambda i: i["visible"], "the settings page")
            w.shot("settings-%d" % percent)
            w.close()
    print("screenshots in %s" % out)


if __name__ == "__main__":
    run(main)
