#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# calendar-switch.sh BINARY [ROUNDS] [MODE]: time from a month switch in the calendar page to
# the full grid (all 42 cells showing the new month's data) and to the void-of-course marks
# (the computation's end), as the page itself measures them, in the real window. Run it under
# cmake/xvfb-session --wm. MODE "step" waits for each month before the next switch (default);
# "burst" switches five months at once and times the last. Prints each round and the medians.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../tests/gui/walk-lib.sh
source "$here/../tests/gui/walk-lib.sh"

binary="$1"
rounds="${2:-11}"
mode="${3:-step}"

walk_setup "$(mktemp -d "${TMPDIR:-/tmp}/calendar-switch.XXXXXX")"
walk_store_location Berlin 16 DE 13.41053 52.52437
walk_start "$binary"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$WALK_WINDOW")"
wpt="$(/usr/bin/python3 -c "print($WIDTH / $(walk_ppp))")"
walk_click "$(/usr/bin/python3 -c "print($wpt - 45)")" 96
walk_wait_report calendar
sleep 1

for round in $(seq "$rounds"); do
    before="$(walk_count_report calendarTiming)"
    if [ "$mode" = burst ]; then
        xdotool key --window "$WALK_WINDOW" --delay 60 Next Next Next Next Next
    else
        xdotool key --window "$WALK_WINDOW" Next
    fi
    walk_wait_report calendarTiming $((before + 1))
    sleep 0.3
    echo "round $round: $(walk_last_report calendarTiming)"
done

/usr/bin/python3 - "$WALK_REPORT" <<'PY'
import json, statistics, sys
rows = [json.loads(l)["value"] for l in open(sys.argv[1]) if '"calendarTiming"' in l]
rows = rows[1:] if len(rows) > 1 else rows  # the first switch also warms the caches
grid = [r["gridMs"] for r in rows if r["gridMs"] >= 0]
void = [r["voidMs"] for r in rows]
print("rounds %d: median to full grid %.0f ms (min %d, max %d); median to void marks %.0f ms (min %d, max %d)"
      % (len(rows), statistics.median(grid), min(grid), max(grid),
         statistics.median(void), min(void), max(void)))
PY
walk_close
