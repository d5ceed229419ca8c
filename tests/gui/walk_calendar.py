#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""The calendar page in the real window, against quillaret-cli for the same place and zone:
the month, the selected day and today's mark are the right days in this zone; a day click
moves the panel to it; PageDown; the months' cells equal the tool's, void periods included.
    walk_calendar.py PROGRAM CLI OUTDIR [SCALE]     (WALK_SHOTS=1 takes screenshots)
"""
import calendar
import datetime
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from walk import BERLIN, WalkError, Window, cli, fail, minute, run  # noqa: E402

# Where the page's parts are found: one place to follow the views.
CELL = "calendarCell%d"
TITLE = "monthSwitcher/title"
PLACE = ("--lon", BERLIN["longitude"], "--lat", BERLIN["latitude"])


def month_after(month, n):
    y, m = map(int, month.split("-"))
    m += n - 1
    return "%04d-%02d" % (y + m // 12, m % 12 + 1)


def grid(w):
    """The month grid model's 42 rows."""
    return w.obj("monthGrid")["rows"]


def shown_month(w):
    return w.obj("monthGrid", depth=1)["month"][:7]


def month_differences(cells, rows):
    bad = []
    for i, (cell, row) in enumerate(zip(cells, rows)):
        f, s = row["first"], row["second"]
        # The tool writes no sign for a day without a void period.
        void = -1 if f["voidZodiac"] is None else f["voidZodiac"]
        got = (cell["day"][:10], cell["current"], cell["firstLunarDay"], cell["secondLunarDay"],
               cell["firstZodiac"], cell["secondZodiac"], cell["voidZodiac"])
        want = (f["time"][:10], True, f["lunarDay"], s["lunarDay"], f["zodiac"], s["zodiac"], void)
        if got != want:
            bad.append("cell %d: shown %s, the tool %s" % (i, got, want))
        elif void >= 0 and (minute(cell["voidStart"]), minute(cell["voidEnd"])) != (
                minute(f["voidStart"]), minute(f["voidEnd"])):
            bad.append("cell %d: void %s-%s, the tool %s-%s" % (
                i, cell["voidStart"], cell["voidEnd"], f["voidStart"], f["voidEnd"]))
    return bad


def compare_month(w, tool, month):
    """Waits until the grid shows MONTH as the tool computes it, void periods included."""
    rows = cli(tool, "month", month, *PLACE)["cells"]
    last = []

    def equal():
        shown = shown_month(w)
        last[:] = ["the grid shows %s" % shown] if shown != month else month_differences(grid(w), rows)
        return not last
    try:
        w.wait(equal, "the grid of %s" % month, timeout=60)
    except WalkError:
        fail("the grid differs from quillaret-cli month %s:\n  %s" % (month, "\n  ".join(last)))
    title = w.item(TITLE)["text"]
    y, m = map(int, month.split("-"))
    if title != "%s %d" % (calendar.month_name[m], y):
        fail("the title of %s is '%s'" % (month, title))
    print("month %s matches the tool" % month)


def main(args):
    program, tool, out = args[:3]
    scale = args[3] if len(args) > 3 else 0
    shots = bool(os.environ.get("WALK_SHOTS"))
    with Window(program, out, location=BERLIN, scale=scale) as w:
        w.start()
        w.click("pageButtonCalendar")
        today = datetime.date.today().isoformat()
        month = today[:7]
        compare_month(w, tool, month)
        cells = grid(w)
        marked = [c["day"][:10] for c in cells if c["today"]]
        selected = [c["day"][:10] for c in cells if c["selected"]]
        if marked != [today] or selected != [today]:
            fail("today %s: marked %s, selected %s" % (today, marked, selected))
        if shots:
            w.shot("calendar-start")

        # A day click selects it and moves the lunar panel to it, keeping its clock time.
        day = cells[17]["day"][:10]
        clock = w.obj("panel", depth=1)["dateTime"][11:16]
        w.click(CELL % 17)
        w.wait(lambda: grid(w)[17]["selected"], "cell 17 selected")

        def panel_on_day():
            at = w.obj("panel", depth=1)["dateTime"]
            # (The panel may follow the clock: its minute may tick on between reading and
            # clicking.)
            drift = abs(int(at[11:13]) * 60 + int(at[14:16]) - int(clock[:2]) * 60 - int(clock[3:]))
            return at[:10] == day and drift <= 1
        w.wait(panel_on_day, "the panel on %s at %s" % (day, clock))

        # PageDown shows the next month.
        w.key("Next")
        compare_month(w, tool, month_after(month, 1))
        w.close()
    print("calendar walk (TZ=%s) passed" % os.environ.get("TZ", ""))


if __name__ == "__main__":
    run(main)
