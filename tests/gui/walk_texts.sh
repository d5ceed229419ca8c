#!/bin/bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Window walk over the texts page at two instants (a faked clock): the General topic at start
# and the Business topic after a click on its caption, each against the entries of the
# shipped text document for the Moon that the command line tool computes for that minute.
#   walk_texts.sh PROGRAM CLI TEXTFILE OUTDIR
source "$(dirname "$0")/walk-lib.sh"
PROGRAM="$1"
CLI="$2"
TEXTS="$3"
OUT="$4/walk_texts"

py() { /usr/bin/python3 -c "$@"; }
walk_field() { walk_last_report "$1" | py "import json,sys; v=json.load(sys.stdin); print($2)"; }

# The page's text for a record and topic, built from the document as the page must build it.
expected_text() { # topic zodiac phase lunarDay
    /usr/bin/python3 - "$TEXTS" "$@" <<'PY'
import re, sys
path, topic, zodiac, phase, day = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
# The last byte of a document never belongs to an entry.
data = open(path, encoding="utf-8").read()[:-1]
norm = lambda k: re.sub(r"\s+", " ", k.lower()).strip().replace(" ", "")
entries = {}
keys = []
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
    for tagged, text in entries.items():
        if want <= tagged:
            return text
    return ""
signs = ["Aries", "Taurus", "Gemini", "Cancer", "Leo", "Virgo", "Libra", "Scorpio",
         "Sagittarius", "Capricorn", "Aquarius", "Pisces"]
days = ["Warmth", "Coldness", "Light", "Water"]
phases = [(0, 1, "New Moon"), (1, 25, "Waxing Crescent"), (25, 26, "First Quarter"),
          (26, 50, "Waxing Gibbous"), (50, 51, "Full Moon"), (51, 75, "Waning Gibbous"),
          (75, 76, "Third Quarter"), (76, 100, "Waning Crescent")]
name = next(n for s, e, n in phases if s <= phase * 100 < e)
out = ""
for heading, keys in (("Moon in " + signs[zodiac], "Moon@" + signs[zodiac]), (name, name),
                      ("Moon day " + day, "md" + day), ("Day of " + days[zodiac % 4], days[zodiac % 4])):
    text = entry(topic, keys)
    if text:
        out += "<div>" + heading + "</div><p>" + text + "</p>"
print(out, end="")
PY
}

check_topic() { # topic instant-label
    local topic="$1"
    for _ in $(seq 100); do
        [ "$(walk_field texts 'v["topic"]')" = "$topic" ] &&
            [ "$(walk_field texts 'v["loaded"]')" = "True" ] &&
            [ -n "$(walk_field texts 'v["time"]')" ] && break
        sleep 0.1
    done
    [ "$(walk_field texts 'v["topic"]')" = "$topic" ] || walk_fail "texts page not on $topic"
    local t zodiac phase day record
    t=$(walk_field texts 'v["time"]')
    record=$("$CLI" ephemeris --at "$t" --city "Berlin, Germany") || walk_fail "the tool failed"
    zodiac=$(echo "$record" | py "import json,sys; print(json.load(sys.stdin)['zodiac'])")
    day=$(echo "$record" | py "import json,sys; print(json.load(sys.stdin)['lunarDay'])")
    phase=$(walk_field texts 'v["phase"]')
    [ "$(walk_field texts 'v["zodiac"]')" = "$zodiac" ] || walk_fail "sign at $t differs from the tool"
    [ "$(walk_field texts 'v["lunarDay"]')" = "$day" ] || walk_fail "lunar day at $t differs from the tool"
    local want got
    want=$(expected_text "$topic" "$zodiac" "$phase" "$day")
    got=$(walk_field texts 'v["text"]')
    [ -n "$want" ] || walk_fail "the document has nothing for $topic at $t"
    [ "$got" = "$want" ] || walk_fail "$topic at $t: the page shows other text than the document"
    echo "texts: $topic at $t (sign $zodiac, day $day) matches the document"
}

run_at() { # instant label
    walk_setup "$OUT/$2"
    # WALK_SCALE: a stored scale index, for screenshots at 125 % or 150 %.
    [ -n "${WALK_SCALE:-}" ] && walk_store_scale "$WALK_SCALE"
    local wrapper="$WALK_WORK/at-instant"
    printf '#!/bin/sh\nFAKETIME_DONT_FAKE_MONOTONIC=1 exec faketime -f "@%s" "%s"\n' "$1" "$PROGRAM" >"$wrapper"
    chmod +x "$wrapper"
    walk_start "$wrapper"
    walk_wait_report textsLayout
    check_topic General
    # (a screenshot grabs the server for a moment: the click waits for it)
    [ -n "${WALK_SHOTS:-}" ] && sleep 0.5 && walk_shot "texts-general" && sleep 1
    local tab
    # The captions report again whenever their fitted size changes: take the settled one.
    sleep 1
    tab=$(walk_field textsLayout 'v["tabs"][4]["x"]')
    walk_click "$tab" "$(walk_field textsLayout 'v["tabs"][4]["y"]')"
    check_topic Business
    [ -n "${WALK_SHOTS:-}" ] && sleep 0.5 && walk_shot "texts-business"
    walk_close
    if grep -E 'qrc:/|file:///' "$WALK_OUT/program.log" >&2; then
        walk_fail "QML warnings in the program's log"
    fi
    walk_cleanup
    trap - EXIT
}

run_at "2026-03-20 12:00:00" march
run_at "2026-08-05 22:30:00" august
echo "walk_texts: passed"
