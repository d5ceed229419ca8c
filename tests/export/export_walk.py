#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""On the calendar page, "Export…" with the shown month into a file chosen in the file dialog;
the file must parse (Debian's python3-icalendar) and hold the events the CLI writes for that
month and place. Run it through cmake/xvfb-session --wm.
    export_walk.py PROGRAM CLI OUTDIR
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui"))
from walk import BERLIN, Window, fail, run, xdotool  # noqa: E402

import icalendar  # noqa: E402


def events(calendar):
    return {str(e["UID"]): (e["DTSTART"].dt, str(e["SUMMARY"])) for e in calendar.walk("VEVENT")}


def main(args):
    program, tool, out = args
    target = os.path.join(out, "moon month.ics")
    if os.path.exists(target):
        os.remove(target)
    with Window(program, out, location=dict(BERLIN, region="Berlin")) as w:
        w.start()
        w.click("pageButtonCalendar")
        w.click("exportButton")
        w.wait_item("exportDialog", lambda i: i["visible"], "the export dialog")
        w.shot("export-dialog")
        w.click("exportChoose")

        def file_dialog():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                    "^Export Moon events$"], capture_output=True, text=True)
            return found.stdout.split()[:1]
        dialog = w.wait(file_dialog, "the file dialog")[0]
        xdotool("windowactivate", "--sync", dialog)
        subprocess.run(["import", "-window", dialog, os.path.join(out, "file-dialog.png")],
                       check=True)
        # The file name field has the focus: a full path there is taken as it is.
        xdotool("key", "--window", dialog, "ctrl+a")
        xdotool("type", "--delay", 20, target)
        xdotool("key", "--window", dialog, "Return")
        state = w.wait_item("exportDialog", lambda i: i["props"]["statusText"]
                            or i["props"]["errorText"], "the export's end",
                            props=("statusText", "errorText", "month"))["props"]
        if state["errorText"] or target not in state["statusText"]:
            fail("the export failed: %s %s" % (state["errorText"], state["statusText"]))
        w.shot("export-done")
        w.close()

    month = state["month"][:7]
    with open(target, "rb") as f:
        mine = icalendar.Calendar.from_ical(f.read())
    first = month + "-01"
    theirs = subprocess.run([tool, "ics", "--from", first, "--to", month + "-28",
                             "--city", "Berlin, Germany"], capture_output=True, check=True).stdout
    ours = events(mine)
    if not ours:
        fail("no events in the file")
    if any(str(e["LOCATION"]) != "Berlin, Germany" for e in mine.walk("VEVENT")):
        fail("an event without the place")
    # The CLI's first 28 days are a part of the whole month the window wrote.
    missing = {k: v for k, v in events(icalendar.Calendar.from_ical(theirs)).items()
               if ours.get(k) != v}
    if missing:
        fail("events the CLI writes and the window does not: %s" % missing)
    print("export walk: %d events of %s read back" % (len(ours), month))


if __name__ == "__main__":
    run(main)
