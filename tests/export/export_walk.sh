#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# export_walk.sh BINARY CLI OUTDIR: on the calendar page, "Export…" with the shown month into
# a file chosen in the file dialog; the file must parse and hold the same events as the CLI
# writes for that month and place. Run it through cmake/xvfb-session --wm.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../gui/walk-lib.sh"

binary="$1"
cli="$2"
walk_setup "$3"
walk_store_location "Berlin" "Berlin" "Germany" 13.41053 52.52437
target="$WALK_WORK/moon month.ics"

point() { # KEY FIELD: a number from the last report of KEY
    walk_last_report "$1" | /usr/bin/python3 -c "import json,sys; print(json.load(sys.stdin)['$2'])"
}

walk_start "$binary"
eval "$(xdotool getwindowgeometry --shell "$WALK_WINDOW")"
width="$(/usr/bin/python3 -c "print($WIDTH / $(walk_ppp))")"
# The calendar's page button: second in the column at the right edge, inside the 20-point frame.
walk_click "$(/usr/bin/python3 -c "print($width - 20 - 25)")" 95
walk_wait_report calendarLayout
sleep 0.5
button="$(walk_last_report calendarLayout | /usr/bin/python3 -c 'import json,sys; b=json.load(sys.stdin)["exportButton"]; print(b["x"], b["y"])')"
walk_shot calendar-page
walk_click ${button}
walk_wait_report exportDialog
sleep 0.3
walk_shot export-dialog
walk_click "$(point exportDialog x)" "$(point exportDialog y)"

dialog=""
for _ in $(seq 100); do
    dialog="$(xdotool search --onlyvisible --name '^Export Moon events$' 2>/dev/null | head -n1)"
    [ -n "$dialog" ] && break
    sleep 0.1
done
[ -n "$dialog" ] || walk_fail "no file dialog"
sleep 0.5
xdotool windowactivate --sync "$dialog" 2>/dev/null
import -window "$dialog" "$WALK_OUT/file-dialog.png"
# The file name field has the focus: a full path there is taken as it is.
xdotool key --window "$dialog" ctrl+a
xdotool type --delay 20 "$target"
xdotool key --window "$dialog" Return
walk_wait_report calendarExport
sleep 0.3
walk_shot export-done
walk_close

/usr/bin/python3 - "$(walk_last_report calendarExport)" "$target" "$cli" <<'PY' || walk_fail "the exported file"
import json, subprocess, sys
import icalendar

report, target, cli = json.loads(sys.argv[1]), sys.argv[2], sys.argv[3]
assert report["ok"] and report["path"] == target and not report["error"], report
month = report["month"][:7]
with open(target, "rb") as f:
    mine = icalendar.Calendar.from_ical(f.read())
first = month + "-01"
year, mon = int(month[:4]), int(month[5:7])
cli_text = subprocess.run([cli, "ics", "--from", first, "--to", first[:8] + "28", "--city", "Berlin, Germany"],
                          capture_output=True, check=True).stdout
def events(calendar):
    return {str(e["UID"]): (e["DTSTART"].dt, str(e["SUMMARY"])) for e in calendar.walk("VEVENT")}
ours, theirs = events(mine), events(icalendar.Calendar.from_ical(cli_text))
assert ours, "no events"
assert all(str(e["LOCATION"]) == "Berlin, Germany" for e in mine.walk("VEVENT"))
# The CLI's first 28 days are a part of the whole month the window wrote.
missing = {k: v for k, v in theirs.items() if k not in ours or ours[k] != v}
assert not missing, missing
print(f"export walk: {len(ours)} events of {month} read back")
PY
echo "export walk passed"
