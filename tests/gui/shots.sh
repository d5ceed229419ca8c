#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Screenshots of the window at 100 %, 125 % and 150 % with a stored location (Berlin),
# for looking at by eye, on a screen large enough for the window at 150 %:
#   cmake/xvfb-session --screen 1920x1080x24 --wm -- tests/gui/shots.sh BINARY OUTDIR
# Each shot waits for the panel's first record, then a few seconds: under software
# rendering the fades take many slow frames.
set -uo pipefail
binary="$1"
out="$2"
. "$(dirname "$0")/walk-lib.sh"

for scale in 0 1 2; do
  (
    walk_setup "$out"
    walk_store_location Berlin "Land Berlin" Germany 13.41053 52.52437
    walk_store_scale "$scale"
    walk_start "$binary"
    walk_wait_report panel
    sleep 4
    walk_shot "window-$((100 + scale * 25))"
    walk_close
  ) || exit 1
done
echo "screenshots in $out"
