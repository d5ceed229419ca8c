#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# make-screenshots.sh BINARY [OUTDIR] [SCALES]: the software-centre screenshots, taken from
# the real window at a fixed clock (24 December 2026, 21:00 in Berlin) with Berlin stored as
# the place: the lunar panel, the calendar, the settings page and its credits. SCALES lists
# scale indexes (0: 100 %, 1: 125 %, 2: 150 %; default 0); a scale other than 0 adds its
# percentage to the file names. Runs on an X server with a window manager, for example
#   cmake/xvfb-session --screen 1920x1080x24 --wm -- packaging/screenshots/make-screenshots.sh \
#       build/stage/bin/quillaret packaging/screenshots
# Needs faketime, xdotool, wmctrl and ImageMagick (scripts/common.sh installs them).
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
binary="$(realpath "$1")"
out="$(realpath -m "${2:-$root/packaging/screenshots}")"
scales="${3:-0}"
clock="2026-12-24 21:00:00"
export TZ=Europe/Berlin LC_ALL=C.UTF-8
. "$root/tests/gui/walk-lib.sh"

# The window starts at the fixed clock and runs on from there; timers keep the real pace.
wrapper="$(mktemp)"
trap 'rm -f "$wrapper"' EXIT
printf '#!/bin/sh\nFAKETIME_DONT_FAKE_MONOTONIC=1 exec faketime -f "@%s" "%s" "$@"\n' \
    "$clock" "$binary" >"$wrapper"
chmod +x "$wrapper"

# Waits until the window has shown the same picture twice in a row (fades finished).
settle() {
    local previous="" current
    for _ in $(seq 40); do
        sleep 0.5
        current="$(import -window "$WALK_WINDOW" png:- 2>/dev/null | md5sum)"
        [ "$current" = "$previous" ] && return 0
        previous="$current"
    done
}

for scale in $scales; do
    (
        suffix=""
        [ "$scale" = 0 ] || suffix="-$((100 + scale * 25))"
        walk_setup "$out"
        walk_store_location Berlin "State of Berlin" Germany 13.41053 52.52437
        walk_store_scale "$scale"
        printf '[global]\ncheckForUpdates=false\n\n' >>"$WALK_SETTINGS"
        walk_start "$wrapper"
        walk_wait_report panel
        settle
        walk_shot "main$suffix"
        walk_key ctrl+2
        walk_wait_report calendar
        settle
        walk_shot "calendar$suffix"
        walk_key ctrl+3
        walk_wait_report settingsLayout
        settle
        walk_shot "settings$suffix"
        link="$(walk_last_report settingsLayout)"
        walk_click "$(echo "$link" | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["credits"]["x"])')" \
                   "$(echo "$link" | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["credits"]["y"])')"
        walk_wait_report credits
        settle
        walk_shot "credits$suffix"
        walk_close
        rm -f "$WALK_OUT/program.log"
    ) || exit 1
done
# No time stamps or other text chunks: the same window gives the same bytes.
for png in "$out"/*.png; do
    mogrify -strip -define png:exclude-chunks=date,time,tEXt,zTXt,iTXt "$png"
done
echo "screenshots in $out"
