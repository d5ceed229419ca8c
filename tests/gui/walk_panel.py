#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Window walk over the lunar panel: the page buttons, a phase date, the arrows, the keys and a
typed time; after each step the panel's record must equal quillaret-cli's for the same
instant and place.
    walk_panel.py PROGRAM CLI OUTDIR          (WALK_SHOTS=1 takes screenshots)
"""
import datetime
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from walk import BERLIN, Window, cli, fail, minute, record_differences, run  # noqa: E402


def shifted(at, **delta):
    """The wall-clock minute AT moved by delta (days keep the clock time)."""
    t = datetime.datetime.fromisoformat(at) + datetime.timedelta(**delta)
    return t.strftime("%Y-%m-%dT%H:%M")


def check_panel(w, tool, what, at=None, now=None):
    """Waits for the panel's answer (at minute AT, if given) and compares it with the tool's."""
    def answered():
        panel = w.obj("panel")
        shown = minute(panel["dateTime"])
        if panel["busy"] or not panel["entry"] or minute(panel["entry"]["time"]) != shown:
            return None
        if at is not None and shown != at:
            return None
        if now is not None and panel["now"] != now:
            return None
        return panel
    panel = w.wait(answered, "%s: the panel's record%s" % (what, " at %s" % at if at else ""))
    # To the second: a phase date puts the panel at the event's exact instant.
    expected = cli(tool, "ephemeris", "--lon", BERLIN["longitude"], "--lat", BERLIN["latitude"],
                   "--at", panel["dateTime"][:19])
    bad = record_differences(panel["entry"], expected)
    if bad:
        fail("%s: the panel differs from quillaret-cli:\n  %s" % (what, "\n  ".join(bad)))
    print("%s: %s matches (day %s)" % (what, minute(panel["dateTime"]), panel["entry"]["lunarDay"]))
    return panel


def main(args):
    program, tool, out = args
    shots = bool(os.environ.get("WALK_SHOTS"))
    with Window(program, os.path.join(out, "walk_panel"), location=BERLIN) as w:
        w.start()
        panel = check_panel(w, tool, "start", now=True)
        if shots:
            w.shot("start")

        # The page buttons at the right edge, and the page each shows.
        for button, page in (("pageButtonCalendar", "exportButton"),
                             ("pageButtonSettings", "settingsPage"),
                             ("pageButtonTexts", "textsPage")):
            w.click(button)
            w.wait_item(page, lambda i: i["visible"], "%s showing its page" % button)

        # The full moon row's upper date: the previous full moon.
        full = minute(panel["entry"]["prevFullMoon"])
        w.click("phase2/prevDate")
        check_panel(w, tool, "phase date", at=full, now=False)

        # The right arrow: the next calendar day at the same clock time.
        w.click("dayForward")
        check_panel(w, tool, "right arrow", at=shifted(full, days=1))
        if shots:
            w.shot("arrow")

        # Keys: Left a day back, Ctrl+Right an hour on.
        w.key("Left")
        check_panel(w, tool, "Left", at=full)
        w.key("ctrl+Right")
        check_panel(w, tool, "Ctrl+Right", at=shifted(full, hours=1))

        # A typed time, in the shown format without blanks.
        w.click("timeInput")
        w.wait_item("timeInput", lambda i: i["activeFocus"], "the time field focused")
        w.key("ctrl+a")
        w.type("05/01/2026 12:00")
        w.wait_item("timeInput", lambda i: i["text"] == "05/01/2026 12:00", "the typed time")
        w.key("Return")
        check_panel(w, tool, "typed time", at="2026-05-01T12:00")
        if shots:
            w.shot("typed")

        # Home follows the clock again; the keys work, so the focus left the field.
        w.key("Home")
        check_panel(w, tool, "Home", now=True)
        w.close()
    print("walk_panel: passed")


if __name__ == "__main__":
    run(main)
