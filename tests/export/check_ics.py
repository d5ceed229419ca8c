#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
# Reads quillaret-cli's calendar files with a real iCalendar parser and holds every event
# against the CLI's JSON (month grid, Moon record) for the same place and days.
# Usage: check_ics.py CASE CLI   (CASE: month, overlap, escaping, dst, usage; TZ set by CTest)
import datetime
import os
import re
import subprocess
import sys
import tempfile
from zoneinfo import ZoneInfo

import icalendar

CASE, CLI = sys.argv[1], sys.argv[2]
# CTest puts the process in a zone whose rules the tests keep; PYTHONTZPATH points there.
ZONE_NAME = os.environ.get("QUILLARET_TEST_ZONE") or os.environ["TZ"]
ZONE = ZoneInfo(ZONE_NAME)
UTC = datetime.timezone.utc
SIGNS = ["Aries", "Taurus", "Gemini", "Cancer", "Leo", "Virgo", "Libra", "Scorpio",
         "Sagittarius", "Capricorn", "Aquarius", "Pisces"]
PHASES = {"new-moon": ("New Moon", "nextNewMoon"), "first-quarter": ("First Quarter", "nextFirstQuarter"),
          "full-moon": ("Full Moon", "nextFullMoon"), "third-quarter": ("Third Quarter", "nextThirdQuarter")}
ALL = "phases,void,ingress,days"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(*args, status=0):
    result = subprocess.run([CLI, *args], capture_output=True, timeout=300)
    if status is not None and result.returncode != status:
        sys.exit(f"{' '.join(args)}: status {result.returncode}, stderr {result.stderr!r}")
    return result


def sign(index):
    return f"{SIGNS[index]} {chr(0x2648 + index)}"


def local(moment):
    return moment.astimezone(ZONE).strftime("%Y-%m-%dT%H:%M")


def instant(moment):
    """As quillaret-cli writes an instant: local, with seconds and the offset in force."""
    return moment.astimezone(ZONE).isoformat(timespec="seconds")


def export(first, last, city, events=ALL):
    raw = run("ics", "--from", first, "--to", last, "--events", events, "--city", city).stdout
    check_structure(raw)
    calendar = icalendar.Calendar.from_ical(raw)
    return raw, calendar, [read_event(e) for e in calendar.walk("VEVENT")]


def check_structure(raw):
    check(raw.endswith(b"\r\n"), "the file does not end with CRLF")
    check(b"\n" not in raw.replace(b"\r\n", b""), "a line ends without CR")
    for line in raw.split(b"\r\n")[:-1]:
        check(len(line) <= 75, f"line over 75 octets: {line!r}")
        try:
            line.decode("utf-8")
        except UnicodeDecodeError:
            failures.append(f"a fold splits a character: {line!r}")
    text = raw.decode("utf-8")
    check(text.startswith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tamvir//Quillaret "),
          "VERSION and PRODID do not open the calendar")


def read_event(component):
    for name in ("UID", "DTSTART", "SUMMARY", "DTSTAMP"):
        check(name in component, f"an event without {name}: {component.to_ical()!r}")
    uid = str(component["UID"])
    start = component["DTSTART"].dt
    end = component["DTEND"].dt if "DTEND" in component else None
    if isinstance(start, datetime.datetime):
        check(start.utcoffset() == datetime.timedelta(0), f"{uid}: DTSTART not in UTC")
    return {"uid": uid, "kind": re.match(r"[a-z-]+?(?=-\d)", uid).group(0), "start": start,
            "end": end, "summary": str(component["SUMMARY"]),
            "description": str(component.get("DESCRIPTION", "")),
            "location": str(component.get("LOCATION", ""))}


def check_uids(events):
    uids = [e["uid"] for e in events]
    check(len(uids) == len(set(uids)), "UIDs repeat within one file")


def days(first, last):
    day = datetime.date.fromisoformat(first)
    while day <= datetime.date.fromisoformat(last):
        yield day
        day += datetime.timedelta(days=1)


def grid(first, last, city):
    """The month grids' records by date, and their void periods, for every month in range."""
    import json
    records, voids = {}, set()
    months = sorted({(d.year, d.month) for d in days(first, last)})
    for year, month in months:
        for cell in json.loads(run("month", f"{year:04}-{month:02}", "--city", city).stdout)["cells"]:
            records[cell["first"]["time"][:10]] = (cell["first"], cell["second"])
            if cell["first"]["voidZodiac"] is not None:
                voids.add((cell["first"]["voidStart"], cell["first"]["voidEnd"], cell["first"]["voidZodiac"]))
    return records, voids


def check_against_engine(events, first, last, city):
    import json
    records, grid_voids = grid(first, last, city)
    range_start = f"{first}T00:00"
    range_end = (datetime.date.fromisoformat(last) + datetime.timedelta(days=1)).isoformat() + "T00:00"

    day_events = {e["start"].isoformat(): e for e in events if e["kind"] == "day"}
    check(sorted(day_events) == [d.isoformat() for d in days(first, last)], "not one daily event per day")
    for day, event in day_events.items():
        a, b = records[day]
        expected = f"Lunar day {a['lunarDay']}"
        if b["lunarDay"] != a["lunarDay"]:
            expected += f"-{b['lunarDay']}"
        expected += " \u00b7 " + sign(a["zodiac"])
        if b["zodiac"] != a["zodiac"]:
            expected += " \u2192 " + sign(b["zodiac"])
        check(event["summary"] == expected, f"{day}: '{event['summary']}', the grid shows '{expected}'")

    voids = {(instant(e["start"]), instant(e["end"])): e for e in events if e["kind"] == "void"}
    expected_voids = {(s, e): z for s, e, z in grid_voids if s[:16] < range_end and e[:16] > range_start}
    check(set(voids) == set(expected_voids),
          f"void periods {sorted(set(voids) ^ set(expected_voids))} differ from the grid's")
    for key, zodiac in expected_voids.items():
        if key in voids:
            check(sign((zodiac + 1) % 12) in voids[key]["description"].split("enters")[-1],
                  f"void {key}: the description does not name the sign entered")

    ingresses = {instant(e["start"]): e for e in events if e["kind"] == "ingress"}
    expected_ingresses = {k[1]: (z + 1) % 12 for k, z in expected_voids.items() if k[1][:16] < range_end}
    check(set(ingresses) == set(expected_ingresses), "sign changes differ from the void periods' ends")
    for when, zodiac in expected_ingresses.items():
        if when in ingresses:
            check(ingresses[when]["summary"] == "Moon enters " + sign(zodiac), f"{when}: wrong sign entered")

    # Each phase is searched from noon UT two days before it, as the CLI's record does from
    # the same instant given as local time.
    phases = [e for e in events if e["kind"] in PHASES]
    check(len(phases) >= 3 * (len(day_events) // 30), "too few phases")
    for event in phases:
        name, field = PHASES[event["kind"]]
        anchor = datetime.datetime.combine(event["start"].date() - datetime.timedelta(days=2),
                                           datetime.time(12, 0), UTC)
        record = json.loads(run("ephemeris", "--at", local(anchor), "--city", city).stdout)
        # The calendar gives the minute; the record the phase's second.
        exact = record[field]
        check(exact[:17] + "00" + exact[19:] == instant(event["start"]),
              f"{name}: {instant(event['start'])}, the Moon's record says {record[field]}")
        at = json.loads(run("ephemeris", "--at", local(event["start"]), "--city", city).stdout)
        check(event["summary"] == f"{name} in {sign(at['zodiac'])}", f"{event['summary']}: wrong sign")


def case_month():
    city = "Berlin, Germany"
    _, _, events = export("2027-01-01", "2027-01-31", city)
    check_uids(events)
    check_against_engine(events, "2027-01-01", "2027-01-31", city)


def case_overlap():
    city = "Berlin, Germany"
    _, _, a = export("2027-01-01", "2027-02-15", city)
    _, _, b = export("2027-01-20", "2027-03-10", city)
    low = datetime.datetime(2027, 1, 20, tzinfo=ZONE)
    high = datetime.datetime(2027, 2, 16, tzinfo=ZONE)

    def inside(events):
        out = {}
        for e in events:
            start = e["start"]
            if not isinstance(start, datetime.datetime):
                start = datetime.datetime.combine(start, datetime.time(), ZONE)
            if low <= start < high:
                out[e["uid"]] = (e["start"], e["end"], e["summary"])
        return out

    # A phase's minute must not depend on where the range begins: ranges starting on each of
    # twelve days all give the same phases after the last of those days.
    seen = set()
    for day in range(1, 13):
        _, _, events = export(f"2027-01-{day:02}", "2027-03-31", city, "phases")
        seen.add(frozenset((e["uid"], e["start"]) for e in events if e["start"] >= datetime.datetime(2027, 1, 13, tzinfo=UTC)))
    check(len(seen) == 1, "phase instants change with the range's first day")

    shared_a, shared_b = inside(a), inside(b)
    check(len(shared_a) > 40, f"only {len(shared_a)} events in the overlap")
    check(shared_a == shared_b,
          f"overlapping exports differ: {sorted(set(shared_a.items()) ^ set(shared_b.items()))[:4]}")


def case_escaping():
    city = "Zürich, Switzerland"
    raw, calendar, events = export("2027-05-01", "2027-05-10", city, "phases,void,ingress")
    check_uids(events)
    check(str(calendar["X-WR-CALNAME"]) == "Moon \u2013 Zürich, Switzerland", "calendar name")
    check(all(e["location"] == "Zürich, Switzerland" for e in events), "LOCATION not read back whole")
    check("LOCATION:Zürich\\, Switzerland\r\n".encode() in raw, "the comma in LOCATION is not escaped")
    check(b"\r\n " in raw, "no line was folded")
    void = next(e for e in events if e["kind"] == "void")
    check(void["description"].endswith("\nFor Zürich, Switzerland (47.3667N 8.5500E)."),
          f"description read back as {void['description']!r}")


def case_dst():
    if ZONE_NAME == "Australia/Sydney":
        city, ranges = "Sydney, Australia", [("2027-03-29", "2027-04-12"), ("2027-09-27", "2027-10-09")]
    else:
        city, ranges = "Berlin, Germany", [("2027-03-22", "2027-04-05"), ("2027-10-24", "2027-11-06")]
    for first, last in ranges:
        offsets = {datetime.datetime.combine(d, datetime.time(12), ZONE).utcoffset() for d in days(first, last)}
        check(len(offsets) == 2, f"{first}..{last} does not cross a change of offset")
        _, _, events = export(first, last, city)
        check_uids(events)
        check_against_engine(events, first, last, city)


def case_usage():
    bad = [
        ["--from", "2027-01-01"],
        ["--to", "2027-01-31"],
        ["--from", "2027-13-01", "--to", "2027-12-31"],
        ["--from", "2027-02-01", "--to", "2027-01-31"],
        ["--from", "2027-01-01", "--to", "2037-01-01"],
        ["--from", "3000-01-01", "--to", "3000-01-31"],
        ["--from", "2027-01-01", "--to", "2027-01-31", "--events", "phases,eclipses"],
        ["--from", "2027-01-01", "--to", "2027-01-31", "--events", ""],
        ["--from", "2027-01-01", "--to", "2027-01-31", "--city", "Qwxzville"],
        ["--from", "2027-01-01", "--to", "2027-01-31", "--lat", "95"],
        ["--from", "2027-01-01", "--to", "2027-01-31", "extra"],
    ]
    for args in bad:
        result = run("ics", *args, status=None)
        lines = result.stderr.decode().splitlines()
        check(result.returncode == 2 and len(lines) == 1 and not result.stdout,
              f"{args}: status {result.returncode}, stderr {lines}")
    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, "moon.ics")
        run("ics", "--from", "2027-01-01", "--to", "2027-01-03", "--lat", "-33.87", "--lon", "151.21",
            "--output", target)
        with open(target, "rb") as f:
            events = [read_event(e) for e in icalendar.Calendar.from_ical(f.read()).walk("VEVENT")]
        check(events and all("33.8700S151.2100E@" in e["uid"] for e in events), "place missing from UIDs")
        result = run("ics", "--from", "2027-01-01", "--to", "2027-01-03", "--lat", "1",
                     "--output", os.path.join(folder, "missing", "moon.ics"), status=1)
        check(len(result.stderr.decode().splitlines()) == 1, "a write failure is not one line")


{"month": case_month, "overlap": case_overlap, "escaping": case_escaping, "dst": case_dst,
 "usage": case_usage}[CASE]()
for failure in failures:
    print("FAIL:", failure)
print(f"{CASE}: {len(failures)} failures")
sys.exit(1 if failures else 0)
