#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# location-latency.sh BINARY [ROUNDS]: in the real window's settings page, the time from a
# keystroke in the city field (the search it asks for) to the list shown, and from a mouse
# move over the world map to the nearest city shown, as the form itself measures them. Run it
# under cmake/xvfb-session --wm. Typing is slow enough that every keystroke gets its list;
# the map is crossed once at a walking pace and once in a fast sweep (5 ms per step), where
# the newest point must still be answered promptly. Prints the medians in milliseconds.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../tests/gui/walk-lib.sh
source "$here/../tests/gui/walk-lib.sh"

binary="$1"
rounds="${2:-5}"

walk_setup "$(mktemp -d "${TMPDIR:-/tmp}/location-latency.XXXXXX")"
walk_store_location Berlin "State of Berlin" Germany 13.41053 52.52437
walk_start "$binary"
walk_wait_report texts
# The settings page's switcher button: 45 points left of the window's right edge.
width_px=$(xdotool getwindowgeometry "$WALK_WINDOW" | awk '/Geometry/ { split($2, a, "x"); print a[1] }')
walk_click "$(/usr/bin/python3 -c "print($width_px / $(walk_ppp) - 45)")" 147
walk_wait_report settingsLayout
sleep 1
layout="$(walk_last_report settingsLayout)"
get() { echo "$layout" | /usr/bin/python3 -c "import json,sys; v=json.load(sys.stdin); print($1)"; }

elapsed() { # KEY FROM-LINE: the elapsed values of KEY reports after line FROM
    /usr/bin/python3 - "$WALK_REPORT" "$1" "$2" <<'PY'
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")][int(sys.argv[3]):]
print(" ".join(str(r["value"]["elapsed"]) for r in rows if r["key"] == sys.argv[2]))
PY
}
median() { /usr/bin/python3 -c "import statistics,sys; v=[float(x) for x in sys.argv[1:]]; print('%.1f ms (n=%d, min %.0f, max %.0f)' % (statistics.median(v), len(v), min(v), max(v)))" "$@"; }

start=$(wc -l <"$WALK_REPORT")
for word in berlin paris "new york" sydney tokyo; do
    for _ in $(seq "$rounds"); do
        walk_click "$(get 'v["city"]["x"]')" "$(get 'v["city"]["y"]')"
        xdotool type --delay 250 "$word"
        sleep 0.5
        walk_click 700 500
    done
done
typing=$(elapsed citySearch "$start")

start=$(wc -l <"$WALK_REPORT")
mx=$(get 'v["map"]["x"]'); my=$(get 'v["map"]["y"]'); mw=$(get 'v["map"]["width"]'); mh=$(get 'v["map"]["height"]')
ppp=$(walk_ppp)
for _ in $(seq "$rounds"); do
    for i in $(seq 0 4 100); do
        x=$(/usr/bin/python3 -c "print(round(($mx + 5 + $i * ($mw - 10) / 100) * $ppp))")
        y=$(/usr/bin/python3 -c "print(round(($my + $mh * 0.3 + $i * $mh * 0.004) * $ppp))")
        xdotool mousemove --window "$WALK_WINDOW" "$x" "$y"
        sleep 0.1
    done
done
walking=$(elapsed mapNearest "$start")

start=$(wc -l <"$WALK_REPORT")
sweep_points=$(/usr/bin/python3 -c "print(' '.join('%d,%d' % (round(($mx + 5 + i * ($mw - 10) / 100) * $ppp), round(($my + $mh / 2) * $ppp)) for i in range(101)))")
for _ in $(seq "$rounds"); do
    for point in $sweep_points; do
        xdotool mousemove --window "$WALK_WINDOW" "${point%,*}" "${point#*,}"
        sleep 0.005
    done
    sleep 0.5
done
sweep=$(elapsed mapNearest "$start")

echo "keystroke to list shown:     $(median $typing)"
echo "map move to nearest shown:   $(median $walking)"
echo "fast sweep, move to nearest: $(median $sweep)"
walk_close
