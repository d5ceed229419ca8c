#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Window walk over the texts page at two instants (a faked clock): the General topic at start
and the Business topic after a click on its caption, each against the entries of the shipped
text document for the Moon that the command line tool computes for that minute.
    walk_texts.py PROGRAM CLI TEXTFILE OUTDIR
WALK_SCALE=1|2 starts at 125 or 150 %; WALK_SHOTS=1 takes screenshots.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from walk import Window, cli, fail, minute, run  # noqa: E402

SIGNS = ["Aries", "Taurus", "Gemini", "Cancer", "Leo", "Virgo", "Libra", "Scorpio",
         "Sagittarius", "Capricorn", "Aquarius", "Pisces"]
DAYS = ["Warmth", "Coldness", "Light", "Water"]
PHASES = [(0, 1, "New Moon"), (1, 25, "Waxing Crescent"), (25, 26, "First Quarter"),
          (26, 50, "Waxing Gibbous"), (50, 51, "Full Moon"), (51, 75, "Waning Gibbous"),
          (75, 76, "Third Quarter"), (76, 100, "Waning Crescent")]


def document_entries(path):
    """The document's entries by their key sets, read as the page reads them."""
    # The last byte of a document never belongs to an entry.
    data = open(path, encoding="utf-8").read()[:-1]

    def norm(k):
        return re.sub(r"\s+", " ", k.lower()).strip().replace(" ", "")
    entries, keys = {}, []
    for block in re.split(r"\n(?=#)", "\n" + data):
        if not block.strip():
            continue
        if block.startswith("#"):
            line, _, rest = block.partition("\n")
            keys += [norm(k) for k in line.lstrip("#").split(";")]
            if rest == "":
                continue
            block = rest
        entries.setdefault(frozenset(keys), block)
        keys = []

    def entry(*ks):
        want = {norm(k) for k in ks}
        return next((text for tagged, text in entries.items() if want <= tagged), "")
    return entry


def expected_text(entry, topic, zodiac, phase, day):
    name = next(n for s, e, n in PHASES if s <= phase * 100 < e)
    out = ""
    for heading, key in (("Moon in " + SIGNS[zodiac], "Moon@" + SIGNS[zodiac]), (name, name),
                         ("Moon day %d" % day, "md%d" % day),
                         ("Day of " + DAYS[zodiac % 4], DAYS[zodiac % 4])):
        text = entry(topic, key)
        if text:
            out += "<div>" + heading + "</div><p>" + text + "</p>"
    return out


def check_topic(w, tool, entry, topic):
    def shown():
        page = w.item("textsPage", "tabIndex", "sectionKeys", "document", "entry", "text")["props"]
        ready = (page["sectionKeys"][page["tabIndex"]] == topic and page["document"]
                 and page["entry"]["time"] and page["text"])
        return page if ready else None
    page = w.wait(shown, "the texts page on %s with its text" % topic)
    record = page["entry"]
    at = minute(record["time"])
    expected = cli(tool, "ephemeris", "--at", at, "--city", "Berlin, Germany")
    for field in ("zodiac", "lunarDay"):
        if record[field] != expected[field]:
            fail("%s at %s: the page's record has %s %s, the tool %s"
                 % (topic, at, field, record[field], expected[field]))
    want = expected_text(entry, topic, expected["zodiac"], record["phase"], expected["lunarDay"])
    if not want:
        fail("the document has nothing for %s at %s" % (topic, at))
    if page["text"] != want:
        fail("%s at %s: the page shows other text than the document" % (topic, at))
    print("texts: %s at %s (sign %d, day %d) matches the document"
          % (topic, at, expected["zodiac"], expected["lunarDay"]))


def main(args):
    program, tool, texts, out = args
    entry = document_entries(texts)
    scale = os.environ.get("WALK_SCALE")
    shots = bool(os.environ.get("WALK_SHOTS"))
    for instant, label in (("2026-03-20 12:00:00", "march"), ("2026-08-05 22:30:00", "august")):
        # No stored place: the first start in Europe/Berlin begins at the zone's city.
        with Window(program, os.path.join(out, "walk_texts", label), scale=scale,
                    faketime=instant) as w:
            w.start()
            check_topic(w, tool, entry, "General")
            if shots:
                w.shot("texts-general")
            w.click("textsPage/tab4")
            check_topic(w, tool, entry, "Business")
            if shots:
                w.shot("texts-business")
            w.close()
    print("walk_texts: passed")


if __name__ == "__main__":
    run(main)
