#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Window walk over the lunar panel: page buttons, a phase date, the arrows, the keys and a
# typed time; after each step what the panel shows must equal quillaret-cli's record for
# the same instant and place.
#   walk_panel.sh QUILLARET QUILLARET_CLI OUTDIR      (on an X server with a window manager)
set -uo pipefail
binary="$1"
cli="$2"
. "$(dirname "$0")/walk-lib.sh"
walk_setup "$3"

LON=13.41053
LAT=52.52437
walk_store_location Berlin "Land Berlin" Germany "$LON" "$LAT"
walk_start "$binary"
walk_wait_report panel

count() { walk_count_report "$1"; }

# Runs a step and waits for the next panel record.
step() {
    local before
    before="$(count panel)"
    "$@"
    walk_wait_report panel $((before + 1))
    sleep 0.3
}

field() {
    walk_last_report panel | /usr/bin/python3 -c "import json,sys; print(json.load(sys.stdin)[sys.argv[1]])" "$1"
}

# Every value the panel reported equals the command line's for its instant.
check_panel() {
    local what="$1" at
    at="$(field instant)"
    "$cli" ephemeris --lon "$LON" --lat "$LAT" --at "$at" >"$WALK_OUT/cli.json" \
        || walk_fail "$what: quillaret-cli failed"
    walk_last_report panel >"$WALK_OUT/panel.json"
    /usr/bin/python3 - "$WALK_OUT/panel.json" "$WALK_OUT/cli.json" "$what" <<'PY' || walk_fail "$what: the panel differs from quillaret-cli"
import json, sys
panel = json.load(open(sys.argv[1]))
cli = json.load(open(sys.argv[2]))
bad = []
# quillaret-cli writes seconds and the offset; the panel shows the local minute.
def minute(v):
    return v[:16] if isinstance(v, str) else v
for key in ("time", "lunarDay", "zodiac", "isVoC", "nextRising", "nextSetting", "upperTransit",
            "lowerTransit", "prevNewMoon", "nextNewMoon", "prevFirstQuarter", "nextFirstQuarter",
            "prevFullMoon", "nextFullMoon", "prevThirdQuarter", "nextThirdQuarter"):
    if panel.get(key) != minute(cli.get(key)):
        bad.append("%s: panel %r, cli %r" % (key, panel.get(key), cli.get(key)))
for key in ("phase", "illumination", "zodiacDegrees"):
    if abs(panel[key] - cli[key]) > 1e-9:
        bad.append("%s: panel %r, cli %r" % (key, panel[key], cli[key]))
if panel["illuminationText"] != "%d%%" % round(cli["illumination"] * 100):
    bad.append("illumination shown as %r" % panel["illuminationText"])
if bad:
    print(sys.argv[3] + ":\n  " + "\n  ".join(bad), file=sys.stderr)
    sys.exit(1)
print("%s: %s matches (day %s, %s)" % (sys.argv[3], panel["dateTime"], panel["lunarDay"], panel["phaseName"]))
PY
}

expect() {
    [ "$(field "$1")" = "$2" ] || walk_fail "$3: $1 is $(field "$1"), expected $2"
}

check_panel "start"
expect now True "start"
walk_shot start

# The page buttons at the right edge, and the page each shows.
eval "$(xdotool getwindowgeometry --shell "$WALK_WINDOW")"
right=$(/usr/bin/python3 -c "print($WIDTH / $(walk_ppp) - 20 - 25)")
for page in "1 96" "2 147" "0 45"; do
    set -- $page
    before="$(count page)"
    walk_click "$right" "$2"
    walk_wait_report page $((before + 1))
    [ "$(walk_last_report page)" = "$1" ] || walk_fail "page button $1 showed page $(walk_last_report page)"
done

# The full moon row's upper date: the previous full moon.
full="$(field prevFullMoon)"
step walk_click 130 377
expect dateTime "$full" "phase date"
expect now False "phase date"
check_panel "phase date"

# The right arrow: the next calendar day at the same clock time.
next_day="$(/usr/bin/python3 -c "import datetime,sys; t=datetime.datetime.fromisoformat(sys.argv[1]); print((t+datetime.timedelta(days=1)).strftime('%Y-%m-%dT%H:%M'))" "$full")"
step walk_click 290 553
expect dateTime "$next_day" "right arrow"
check_panel "right arrow"
walk_shot arrow

# Keys: Left a day back, Ctrl+Right an hour on.
step walk_key Left
expect dateTime "$full" "Left"
step walk_key ctrl+Right
check_panel "Ctrl+Right"
plus_hour="$(/usr/bin/python3 -c "import datetime,sys; t=datetime.datetime.fromisoformat(sys.argv[1]); print((t+datetime.timedelta(hours=1)).strftime('%Y-%m-%dT%H:%M'))" "$full")"
expect dateTime "$plus_hour" "Ctrl+Right"

# A typed time, in the shown format without blanks.
walk_click 167 553
xdotool key ctrl+a
before="$(count panel)"
walk_type "05/01/2026 12:00"
xdotool key Return
walk_wait_report panel $((before + 1))
sleep 0.3
expect dateTime "2026-05-01T12:00" "typed time"
check_panel "typed time"
walk_shot typed

# Home follows the clock again; the keys work, so the focus left the field.
step walk_key Home
expect now True "Home"
check_panel "Home"

walk_close
# A clean log: no warning from the interface's files (binding loops, undefined reads).
if grep -E 'qrc:/|file:///' "$WALK_OUT/program.log"; then
    walk_fail "the interface wrote warnings"
fi
echo "walk done"
