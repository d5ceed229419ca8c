#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Window walk over the settings page from a fresh settings folder: the first start's place
(the zone's city), a city picked from the search list (the panel and the calendar recompute
for it, as the command line tool computes them), a coordinate field left unchanged and a
latitude refused, the map's nearest city taken by a click, updates switched off, and the
scale 125 % surviving a restart.
    walk_settings.py PROGRAM CLI OUTDIR             (run it in America/Sao_Paulo)
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from walk import Window, cli, fail, record_differences, run  # noqa: E402


def place(w):
    location = w.obj("Geo")["location"]
    return "%s|%s|%s" % (location["name"], location["region"], location["country"])


def wait_panel_for(w, tool, city):
    """The panel's record equals the tool's for its minute at CITY."""
    answers = {}

    def matches():
        record = w.obj("panel")["entry"]
        at = record["time"][:16]
        if at not in answers:
            answers[at] = cli(tool, "ephemeris", "--at", at, "--city", city)
        bad = record_differences(record, answers[at])
        return record if not bad else None
    w.wait(matches, "the panel's record for %s equal to the tool's" % city)


def wait_calendar_for(w, tool, city):
    """The shown month's lunar days equal the tool's month at CITY."""
    w.click("pageButtonCalendar")
    months = {}

    def matches():
        shown = w.obj("monthGrid")
        month = shown["month"][:7]
        if month not in months:
            months[month] = cli(tool, "month", month, "--city", city)["cells"]
        for cell, row in zip(shown["rows"], months[month]):
            if not cell["current"] or (cell["firstLunarDay"], cell["secondLunarDay"]) != (
                    row["first"]["lunarDay"], row["second"]["lunarDay"]):
                return None
        return True
    w.wait(matches, "the calendar's lunar days for %s equal to the tool's" % city, timeout=60)
    w.click("pageButtonSettings")
    w.wait_item("settingsPage", lambda i: i["visible"])


def pick_row(w, name, picked, what):
    """Clicks a drop-down row once the list has come to rest (faded in, not moving), as a user
    would look before clicking; a click the list was still taking in is tried again."""
    def resting():
        first = w.item(name)
        if not (first["found"] and first["visible"] and first["opacity"] >= 0.999):
            return None
        time.sleep(0.1)
        second = w.item(name)
        return second["screen"] == first["screen"] and second.get("text") == first.get("text")
    for attempt in range(3):
        w.wait(resting, "the row %s at rest" % name)
        w.click(name)
        if wait_quietly(picked, 5.0 if attempt < 2 else 30.0):
            return
    fail("timed out waiting for %s" % what)


def wait_quietly(condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if condition():
                return True
        except (KeyError, IndexError, TypeError, ValueError):
            pass
        time.sleep(0.05)
    return False


def type_search(w, text, lookup):
    w.type(text)
    w.wait(lambda: w.prop("city", "lastLookup") == lookup and w.prop("city", "dropdownVisible"),
           "the city list for '%s'" % lookup)


def main(args):
    program, tool, out = args
    with Window(program, os.path.join(out, "walk_settings"), updates=True) as w:
        w.start()
        w.click("pageButtonSettings")
        w.wait_item("settingsPage", lambda i: i["visible"])

        # First start in America/Sao_Paulo: the zone's city, stored like a chosen one, once the
        # database is read (until then the zone's own point, unnamed).
        w.wait(lambda: place(w) == "São Paulo|São Paulo|Brazil", "the first start at São Paulo")
        w.wait_setting("location", "name", lambda v: "Paulo" in v, "São Paulo stored")
        wait_panel_for(w, tool, "São Paulo, Brazil")

        # City search: "berl", then on to "berlin", and a click on the Berlin row.
        w.click("city/field")
        type_search(w, "berl", "berl")
        type_search(w, "in", "berlin")
        berlin = "Berlin, State of Berlin, Germa..."
        options = w.prop("city", "options")
        row = options.index(berlin) if berlin in options else -1
        if not 0 <= row < 7:
            fail("Berlin is not among the first rows for 'berlin': %s" % options)
        if os.environ.get("WALK_SHOTS"):
            w.shot("settings-dropdown", root=True)
        pick_row(w, "city/option%d" % row,
                 lambda: place(w).startswith("Berlin|") and place(w).endswith("|Germany"),
                 "Berlin picked")
        w.wait_setting("location", "name", lambda v: v == "Berlin", "Berlin stored")
        w.wait_setting("location", "country", lambda v: v == "Germany", "Germany stored")

        # The panel and the calendar recompute for Berlin, as the tool computes them.
        wait_panel_for(w, tool, "Berlin, Germany")
        wait_calendar_for(w, tool, "Berlin, Germany")

        # Into the latitude field and on to the next one: Berlin stays.
        latitude = w.item("latitude/field")["text"]
        w.click("latitude/field", 0.3)
        w.wait_item("latitude/field", lambda i: i["activeFocus"], "the latitude field focused")
        w.click("longitude/field", 0.3)
        w.wait_item("longitude/field", lambda i: i["activeFocus"], "the longitude field focused")
        if not place(w).startswith("Berlin|") or w.item("latitude/field")["text"] != latitude:
            fail("leaving the latitude field changed the place: %s" % place(w))

        # 91 is refused: the field shows Berlin's latitude again, nothing is stored.
        w.click("latitude/field", 0.3)
        w.wait_item("latitude/field", lambda i: i["activeFocus"], "the latitude field focused")
        w.key("ctrl+a")
        w.type("91")
        w.wait_item("latitude/field", lambda i: i["text"] == "91", "91 typed")
        w.key("Return")
        w.wait_item("latitude/field", lambda i: not i["activeFocus"] and i["text"] == latitude,
                    "91 refused")
        if not place(w).startswith("Berlin|") or w.setting("location", "latitude") == "91":
            fail("latitude 91 was taken")

        # The map: moving in over Paris shows the nearest city, a click takes it.
        fx, fy = (2.35 + 170) / 360, (90 - 48.86) / 180
        map_state = w.item("map")
        step = 4 / map_state["screen"]["width"]
        w.move("map", fx - step, fy)
        w.move("map", fx, fy)
        w.wait(lambda: (w.prop("locationForm", "nearLocation") or {}).get("country") == "France",
               "the nearest city to Paris, French")
        if os.environ.get("WALK_SHOTS"):
            w.shot("settings-map-hover")
        w.click("map", fx, fy)
        w.wait(lambda: place(w).endswith("|France"), "the map's city taken")
        w.wait_setting("location", "country", lambda v: v == "France", "France stored")

        # Updates off, stored.
        w.click("updateToggle")
        w.wait(lambda: not w.obj("Global")["updatesEnabled"], "updates off")
        w.wait_setting("global", "checkForUpdates", lambda v: v == "false", "updates off stored")

        # Scale 125 %: the second row of the scale list.
        w.click("scale/field")
        w.click("scale/dropdown/option1")
        # 125 % of Arial 10 is 12 points, 16 pixels: 16/13 pixels per point.
        w.wait(lambda: round(w.window()["ppp"] * 13) == 16, "the window at 125 %")
        w.wait(lambda: w.obj("UI")["scaleIndex"] == 1, "scale index 1")
        w.wait_setting("window", "scaleIndex", lambda v: v == "1", "scale 1 stored")
        w.close()
        if w.setting("location", "country") != "France":
            fail("France not stored at exit")

        # A restart keeps the scale and the choices.
        w.start(log="restart")
        if round(w.window()["ppp"] * 13) != 16:
            fail("the scale did not survive a restart")
        w.click("pageButtonSettings")
        w.wait_item("settingsPage", lambda i: i["visible"])
        if w.prop("scale", "selectedIndex") != 1:
            fail("the scale control is not at 125 %")
        if w.prop("settingsPage", "updatesOn") is not False:
            fail("updates are on again")
        if not place(w).endswith("|France"):
            fail("the French city was not restored: %s" % place(w))
        w.close()
    print("walk_settings: passed")


if __name__ == "__main__":
    run(main)
