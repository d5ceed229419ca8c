#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# calendar.sh BINARY CLI MODE OUTDIR [SCALE]: the calendar page in the real window
# (run it through cmake/xvfb-session --wm). Values are checked through the page's reports and
# against quillaret-cli for the same place.
#   dates  the month, the selected day and today's mark are the right days in this zone; a
#          day click and PageDown; the month's cells equal the command line's
#   full   also: five quick arrow clicks, the tabs, a search compared with the command line,
#          and every way a drop-down closes followed by a click that must still work
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=walk-lib.sh
source "$here/walk-lib.sh"

binary="$1"
cli="$2"
mode="${3:-full}"
out="$4"
scale="${5:-0}"
LON=13.41053
LAT=52.52437

walk_setup "$out"
walk_store_location Berlin 16 DE "$LON" "$LAT"
walk_store_scale "$scale"
walk_start "$binary"

# Evaluates a Python expression over the last report of KEY (bound to v); prints the result.
report_eval() {
    walk_last_report "$1" | /usr/bin/python3 -c '
import json, sys
v = json.load(sys.stdin)
print(eval(sys.argv[1]))' "$2" 2>/dev/null
}

# Waits until the Python condition over the last report of KEY holds.
wait_until() {
    local key="$1" cond="$2"
    for _ in $(seq 300); do
        [ "$(report_eval "$key" "$cond")" = "True" ] && return 0
        sleep 0.1
    done
    walk_fail "timed out waiting for $key: $cond (last: $(walk_last_report "$key" | head -c 300))"
}

at() { report_eval calendarLayout "$1"; }

click_cell() {
    walk_click "$(at "v['cells'][$1]['x']")" "$(at "v['cells'][$1]['y']")"
}

# The calendar report against the command line's month for the same place and zone.
compare_month() {
    local month="$1"
    "$cli" month "$month" --lon "$LON" --lat "$LAT" >"$WALK_WORK/month.json" \
        || walk_fail "quillaret-cli month $month failed"
    walk_last_report calendar >"$WALK_WORK/shown.json"
    /usr/bin/python3 - "$WALK_WORK/month.json" "$WALK_WORK/shown.json" <<'PY' || walk_fail "the grid differs from quillaret-cli month $month"
import json, sys
cli = json.load(open(sys.argv[1]))["cells"]
shown = json.load(open(sys.argv[2]))
bad = 0
for cell, row in zip(shown["cells"], cli):
    f, s = row["first"], row["second"]
    want = {
        "day": f["time"][:10],
        "lunarDays": str(f["lunarDay"]) if f["lunarDay"] == s["lunarDay"] else "%d-%d" % (f["lunarDay"], s["lunarDay"]),
        "zodiacs": [f["zodiac"]] if f["zodiac"] == s["zodiac"] else [f["zodiac"], s["zodiac"]],
        # The grid keeps the record's -1 for "no void period", the command line writes null.
        "voidZodiac": -1 if f["voidZodiac"] is None else f["voidZodiac"],
    }
    if f["voidZodiac"] is not None:
        want["voidStart"], want["voidEnd"] = f["voidStart"][:16], f["voidEnd"][:16]
    got = {k: cell.get(k) for k in want}
    if got != want or not cell.get("current"):
        print("cell %d: shown %s, expected %s" % (row["index"], cell, want), file=sys.stderr)
        bad += 1
sys.exit(1 if bad else 0)
PY
}

month_after() {
    /usr/bin/python3 -c "
import sys
y, m = map(int, sys.argv[1].split('-')); m += int(sys.argv[2]) - 1
print('%04d-%02d' % (y + m // 12, m % 12 + 1))" "$1" "$2"
}

month_title() {
    /usr/bin/python3 -c "
import calendar, sys
y, m = map(int, sys.argv[1].split('-'))
print(calendar.month_name[m] + ' ' + str(y))" "$1"
}

tabs_clicks=0
# A click on the other tab must reach it: the check that nothing eats clicks.
click_other_tab() {
    local tab
    tab="$(report_eval calendar "v['tab']")"
    local other=$((1 - tab))
    walk_click "$(at "v['tabs'][$other]['x']")" "$(at "v['tabs'][$other]['y']")"
    wait_until calendar "v['tab'] == $other"
    tabs_clicks=$((tabs_clicks + 1))
}

dropdown_is() {
    wait_until dropdown "v['name'] == '$1' and v['visible'] == $2"
}

open_dropdown() {
    walk_click "$(at "v['fields']['$1']['x']")" "$(at "v['fields']['$1']['y']")"
    dropdown_is "$1" True
}

# Row N of the open list drop-down.
click_row() {
    local x y
    x="$(report_eval dropdown "v['x'] + v['width'] / 2")"
    y="$(report_eval dropdown "v['y'] + 1 + ($1 + 0.5) * $(at "v['itemHeight']")")"
    walk_click "$x" "$y"
}

# --- the page, today's month in this zone
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$WALK_WINDOW")"
ppp="$(walk_ppp)"
wpt="$(/usr/bin/python3 -c "print($WIDTH / $ppp)")"
walk_click "$(/usr/bin/python3 -c "print($wpt - 45)")" 96
walk_wait_report calendarLayout
today="$(date +%Y-%m-%d)"
month="${today:0:7}"
wait_until calendar "v['complete'] and v['month'] == '$month'"
sleep 0.5
[ "$(report_eval calendar "v['today']")" = "$today" ] || walk_fail "today's mark is not on $today"
[ "$(report_eval calendar "v['selected']")" = "$today" ] || walk_fail "the selected day is not $today"
[ "$(report_eval calendar "v['title']")" = "$(month_title "$month")" ] || walk_fail "title is not $(month_title "$month")"
compare_month "$month"
walk_shot "calendar-$mode-start"

# A day click selects it and moves the lunar panel to it, keeping the panel's clock time.
day="$(report_eval calendar "v['cells'][17]['day']")"
clock="$(report_eval calendar "v['panel'][11:]")"
click_cell 17
wait_until calendar "v['selected'] == '$day'"
# (The panel may follow the clock: its minute may tick on between reading and clicking.)
[ "$(report_eval calendar "v['panel'][:11] == '${day}T' and abs(int(v['panel'][11:13]) * 60 \
    + int(v['panel'][14:16]) - $((10#${clock:0:2} * 60 + 10#${clock:3:2}))) <= 1")" = True ] \
    || walk_fail "the panel shows $(report_eval calendar "v['panel']"), not ${day}T$clock"

# PageDown shows the next month.
walk_key Next
next="$(month_after "$month" 1)"
wait_until calendar "v['complete'] and v['month'] == '$next'"
compare_month "$next"

if [ "$mode" = full ]; then
    # Five quick clicks on the right arrow: the grid ends on the fifth month after, with its
    # own data.
    walk_move "$(at "v['next']['x']")" "$(at "v['next']['y']")"
    xdotool click --repeat 5 --delay 90 1
    target="$(month_after "$next" 5)"
    wait_until calendar "v['complete'] and v['month'] == '$target'"
    compare_month "$target"
    [ "$(report_eval calendar "v['title']")" = "$(month_title "$target")" ] || walk_fail "title after five clicks"

    # The tabs.
    click_other_tab
    sleep 0.6
    walk_shot "calendar-void"
    click_other_tab

    # Search: lunar day 1, five results, from a fixed day.
    open_dropdown moonDay
    click_row 1
    dropdown_is moonDay False
    open_dropdown results
    click_row 4
    dropdown_is results False
    open_dropdown from
    xdotool key ctrl+a
    walk_type "01/15/2025"
    walk_key Return
    dropdown_is from False
    wait_until search "v['state'] == 'done'"
    [ "$(walk_count_report search)" -ge 2 ] || walk_fail "no search was started"
    "$cli" search --from 2025-01-15 --lunar-day 1 --results 5 --lon "$LON" --lat "$LAT" \
        >"$WALK_WORK/search.json" || walk_fail "quillaret-cli search failed"
    walk_last_report search >"$WALK_WORK/found.json"
    /usr/bin/python3 - "$WALK_WORK/search.json" "$WALK_WORK/found.json" <<'PY' || walk_fail "the results differ from quillaret-cli search"
import json, sys
cli = json.load(open(sys.argv[1]))
found = json.load(open(sys.argv[2]))["results"]
want = [r["record"]["time"][:10] for r in cli["results"] if not r["timeout"]][::-1]
got = [r["date"] for r in found]
if got != want or any(r["lunarDay"] != 1 for r in found):
    print("listed %s, expected newest first %s" % (got, want), file=sys.stderr)
    sys.exit(1)
PY
    walk_shot "calendar-results"

    # Every way a drop-down closes leaves the next click working.
    open_dropdown sign
    click_row 2                                   # a row
    dropdown_is sign False
    click_other_tab
    open_dropdown sign
    walk_click "$(at "v['fields']['sign']['x']")" "$(at "v['fields']['sign']['y']")"   # the field again
    dropdown_is sign False
    click_other_tab
    open_dropdown results
    walk_click 150 300                            # anywhere else: the overlay takes it
    dropdown_is results False
    click_other_tab
    open_dropdown from
    walk_key Return                               # Return in the date field
    dropdown_is from False
    wait_until search "v['state'] == 'done'"
    click_other_tab
    open_dropdown from
    walk_click "$(report_eval dropdown "v['x'] + v['width'] / 2")" \
        "$(report_eval dropdown "v['y'] + v['height'] - 5")"   # a day of the date calendar
    dropdown_is from False
    click_other_tab
    [ "$tabs_clicks" -eq 7 ] || walk_fail "tab clicks: $tabs_clicks"

    # Ten results (lunar day 1 in the sign chosen above) fill all ten slots, newest first.
    open_dropdown results
    # "10" lies below the list's visible part: scroll to the end, take the bottom row.
    walk_move "$(report_eval dropdown "v['x'] + v['width'] / 2")" "$(report_eval dropdown "v['y'] + v['height'] / 2")"
    xdotool click --repeat 8 --delay 50 5
    sleep 0.5
    walk_click "$(report_eval dropdown "v['x'] + v['width'] / 2")" \
        "$(report_eval dropdown "v['y'] + v['height'] - 1 - $(at "v['itemHeight']") / 2")"
    dropdown_is results False
    searches="$(walk_count_report search)"
    walk_click "$(at "v['searchButton']['x']")" "$(at "v['searchButton']['y']")"
    walk_wait_report search $((searches + 1))
    sleep 0.2
    walk_shot "calendar-searching"
    walk_wait_report search $((searches + 2))
    [ "$(report_eval search "len(v['results']) == 10 and all(r['lunarDay'] == 1 for r in v['results']) \
        and [r['date'] for r in v['results']] == sorted([r['date'] for r in v['results']], reverse=True)")" = True ] \
        || walk_fail "ten results, newest first: $(walk_last_report search | head -c 400)"
    sleep 2
    walk_shot "calendar-ten-results"
fi

walk_close
grep -E 'qrc:/|file:///' "$out/program.log" && walk_fail "QML warnings in the log"
echo "calendar walk ($mode, TZ=${TZ:-}) passed"
