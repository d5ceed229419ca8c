#!/bin/bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Window walk over the settings page, from a fresh settings folder: the first start's place
# (the time zone's city), a city picked from the search list (the panel and the calendar
# recompute for it, as the command line tool computes them), a coordinate field left unchanged and one refused, the
# map's nearest city taken by a click, the scale surviving a restart, updates switched off.
#   walk_settings.sh PROGRAM CLI OUTDIR [SCALE_INDEX]
# With a scale index the walk starts at that scale (for screenshots at 150 %).
source "$(dirname "$0")/walk-lib.sh"
PROGRAM="$1"
CLI="$2"
walk_setup "$3/walk_settings"
# Updates on, so the walk can switch them off; today's check counts as done, so none is sent.
sed -i 's/^checkForUpdates=false$/checkForUpdates=true/' "$WALK_SETTINGS"
START_SCALE="${4:-}"
[ -n "$START_SCALE" ] && walk_store_scale "$START_SCALE"

py() { /usr/bin/python3 -c "$@"; }
# A field of the last report of KEY: walk_field KEY 'expression over v'
walk_field() { walk_last_report "$1" | py "import json,sys; v=json.load(sys.stdin); print($2)"; }
count() { walk_count_report "$1"; }
settings_value() { py "import configparser,sys; c=configparser.RawConfigParser(); c.read(sys.argv[1]); print(c.get(sys.argv[2], sys.argv[3], fallback=''))" "$WALK_SETTINGS" "$1" "$2"; }
wait_settings() { # group key expected-substring
    for _ in $(seq 100); do
        case "$(settings_value "$1" "$2")" in *"$3"*) return 0 ;; esac
        sleep 0.1
    done
    walk_fail "settings $1/$2 do not hold '$3' (hold '$(settings_value "$1" "$2")')"
}
# Window-relative points to screen pixels are the library's business; screen pixels (the
# drop-down is a window of its own) go straight to xdotool.
screen_click() { xdotool mousemove "$1" "$2"; sleep 0.2; xdotool click 1; sleep 0.3; }

# The pages' QML must run without a warning.
check_log() {
    if grep -E 'qrc:/|file:///' "$WALK_OUT/program.log" >&2; then
        walk_fail "QML warnings in the program's log"
    fi
}

open_page() { # y of the page's switcher button, in points
    local width
    width=$(xdotool getwindowgeometry "$WALK_WINDOW" | awk '/Geometry/ { split($2, a, "x"); print a[1] }')
    walk_click "$(py "print($width / $(walk_ppp) - 45)")" "$1"
}
open_settings() { open_page 147; }
open_calendar() { open_page 96; }

# Waits for a calendar report with every cell of the month computed, newer than line FROM.
wait_calendar() {
    for _ in $(seq 300); do
        /usr/bin/python3 - "$WALK_REPORT" "$1" <<'PY' && return 0
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")][int(sys.argv[2]):]
cal = [r["value"] for r in rows if r["key"] == "calendar"]
sys.exit(0 if cal and cal[-1]["complete"] else 1)
PY
        sleep 0.1
    done
    walk_fail "no complete calendar"
}

# The grid's lunar days and signs against the tool's month for PLACE.
compare_calendar() {
    local month
    month=$(walk_field calendar 'v["month"]')
    "$CLI" month "$month" --city "$1" >"$WALK_WORK/month.json" || walk_fail "the tool's month failed"
    walk_last_report calendar >"$WALK_WORK/shown.json"
    /usr/bin/python3 - "$WALK_WORK/month.json" "$WALK_WORK/shown.json" <<'PY'
import json, sys
cli = json.load(open(sys.argv[1]))["cells"]
shown = json.load(open(sys.argv[2]))["cells"]
for cell, row in zip(shown, cli):
    f, s = row["first"], row["second"]
    days = str(f["lunarDay"]) if f["lunarDay"] == s["lunarDay"] else "%d-%d" % (f["lunarDay"], s["lunarDay"])
    if cell.get("lunarDays") != days:
        sys.exit("%s: lunar days %s, the tool says %s" % (cell["day"], cell.get("lunarDays"), days))
PY
}

walk_start "$PROGRAM"
walk_wait_report texts
open_settings
walk_wait_report settingsLayout

# First start in America/Sao_Paulo: the zone's city, stored like a chosen one, once the
# database is read (until then the zone's own point, unnamed).
wait_settings location name "Paulo"
stored="$(settings_value location name)|$(settings_value location region)|$(settings_value location country)"
# (The settings file writes "ã" as QSettings escapes it.)
[ "$stored" = 'S\xe3o Paulo|S\xe3o Paulo|Brazil' ] || walk_fail "first start is not at São Paulo: $stored"

L() { walk_field settingsLayout "$1"; }

# The calendar, computed for São Paulo before the place changes.
open_calendar
wait_calendar 0
compare_calendar "São Paulo, Brazil" || walk_fail "the calendar is not São Paulo's"
open_settings
sleep 0.5

# City search: "berl", then on to "berlin", and a click on the Berlin row of the list.
walk_click "$(L 'v["city"]["x"]')" "$(L 'v["city"]["y"]')"
walk_type "berl"
for _ in $(seq 100); do
    [ "$(walk_field citySearch 'v["lookup"]')" = "berl" ] && break
    sleep 0.1
done
[ "$(walk_field citySearch 'v["lookup"]')" = "berl" ] || walk_fail "no list for 'berl'"
walk_type "in"
for _ in $(seq 100); do
    [ "$(walk_field citySearch 'v["lookup"]')" = "berlin" ] && break
    sleep 0.1
done
BERLIN="Berlin, State of Berlin, Germa..."
row=$(walk_field citySearch "v['options'].index('$BERLIN') if '$BERLIN' in v['options'] else -1")
[ "$row" -ge 0 ] && [ "$row" -lt 7 ] || walk_fail "Berlin is not among the first rows for 'berlin'"
[ -n "${WALK_SHOTS:-}" ] && import -window root "$WALK_OUT/settings-dropdown-root.png"
rx=$(walk_field citySearch 'round(v["rect"]["x"] + v["rect"]["width"] / 2)')
ry=$(walk_field citySearch "round(v['rect']['y'] + (1 + ($row + 0.5) * v['itemHeight'] / $(walk_ppp)) * $(walk_ppp))")
locations=$(count location)
picked_at=$(wc -l <"$WALK_REPORT")
screen_click "$rx" "$ry"
walk_wait_report location $((locations + 1))
[ "$(walk_field location 'v["name"] + "|" + v["country"]')" = "Berlin|Germany" ] ||
    walk_fail "the picked row did not give Berlin: $(walk_last_report location)"
wait_settings location name Berlin
wait_settings location country Germany

# The panel and the calendar recompute for Berlin, as the command line tool computes them.
sleep 2
t=$(walk_field panel 'v["time"]')
expected=$("$CLI" ephemeris --at "$t" --city "Berlin, Germany") || walk_fail "the tool failed"
for field in zodiac lunarDay nextRising nextSetting upperTransit; do
    got=$(walk_field panel "v['$field']")
    # The tool writes seconds and the offset; the panel reports the local minute.
    want=$(echo "$expected" | py "import json,sys; v=json.load(sys.stdin)['$field']; print(v[:16] if isinstance(v, str) else v)")
    [ "$got" = "$want" ] || walk_fail "panel $field for Berlin at $t: $got, the tool says $want"
done
open_calendar
wait_calendar "$picked_at"
compare_calendar "Berlin, Germany" || walk_fail "the calendar did not follow Berlin"
open_settings
sleep 0.5

# Into the latitude field and out again: Berlin stays.
locations=$(count location)
walk_click "$(L 'v["latitude"]["x"]')" "$(L 'v["latitude"]["y"]')"
walk_click 700 500
sleep 0.5
[ "$(count location)" -eq "$locations" ] || walk_fail "leaving the latitude field changed the place"
wait_settings location name Berlin

# 91 is refused: nothing changes, nothing is stored.
walk_click "$(L 'v["latitude"]["x"]')" "$(L 'v["latitude"]["y"]')"
walk_key ctrl+a
walk_type "91"
walk_key Return
sleep 0.5
[ "$(count location)" -eq "$locations" ] || walk_fail "latitude 91 was taken"
wait_settings location name Berlin
[ "$(settings_value location latitude)" != "91" ] || walk_fail "latitude 91 was stored"

# The map: hovering over Paris shows the nearest city, a click takes it.
mx=$(L "v['map']['x'] + (2.35 + 170) * v['map']['width'] / 360")
my=$(L "v['map']['y'] + (90 - 48.86) * v['map']['height'] / 180")
nears=$(count mapNearest)
# Moving in over the map, the last step onto Paris.
walk_move "$(py "print($mx - 4)")" "$my"
walk_move "$mx" "$my"
walk_wait_report mapNearest $((nears + 1))
sleep 0.5
[ "$(walk_field mapNearest 'v["country"]')" = "France" ] ||
    walk_fail "the nearest city to Paris is not French: $(walk_last_report mapNearest)"
[ -n "${WALK_SHOTS:-}" ] && walk_shot settings-map-hover
locations=$(count location)
walk_click "$mx" "$my"
walk_wait_report location $((locations + 1))
[ "$(walk_field location 'v["country"]')" = "France" ] ||
    walk_fail "the map click did not take a French city: $(walk_last_report location)"
wait_settings location country France

# Updates off, stored.
walk_click "$(L 'v["updates"]["x"]')" "$(L 'v["updates"]["y"]')"
walk_wait_report updates
[ "$(walk_field updates 'v["enabled"]')" = "False" ] || walk_fail "updates still on"
wait_settings global checkForUpdates false

# Scale 125 %: the second row of the scale list under its field.
if [ -z "$START_SCALE" ]; then
    walk_click "$(L 'v["scale"]["x"]')" "$(L 'v["scale"]["y"]')"
    sleep 0.5
    windows=$(count window)
    walk_click "$(L 'v["scale"]["x"]')" "$(L 'v["scaleBottom"] + 1 + 1.5 * 20')"
    walk_wait_report window $((windows + 1))
    walk_wait_report scale
    # 125 % of Arial 10 is 12 points, 16 pixels: 16/13 pixels per point.
    [ "$(walk_field window 'round(v["ppp"] * 13)')" = "16" ] || walk_fail "the window did not rescale to 125 %"
    [ "$(walk_field scale 'v["index"]')" = "1" ] || walk_fail "the scale index is not 1"
    wait_settings window scaleIndex 1
fi

walk_close
check_log
[ "$(settings_value location country)" = "France" ] || walk_fail "France not stored at exit"

# A restart keeps the scale and the choices.
if [ -z "$START_SCALE" ]; then
    : >"$WALK_REPORT"
    walk_start "$PROGRAM"
    [ "$(walk_field window 'round(v["ppp"] * 13)')" = "16" ] || walk_fail "the scale did not survive a restart"
    open_settings
    walk_wait_report settingsLayout
    [ "$(walk_field settingsLayout 'v["scaleIndex"]')" = "1" ] || walk_fail "the scale control is not at 125 %"
    [ "$(walk_field settingsLayout 'v["updatesOn"]')" = "False" ] || walk_fail "updates are on again"
    walk_field settingsLayout 'v["location"]' | grep -q '|France$' || walk_fail "the French city was not restored"
    walk_close
    check_log
fi
echo "walk_settings: passed"
