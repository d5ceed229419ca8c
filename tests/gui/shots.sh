#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Screenshots of the window at 100 %, 125 % and 150 % with a stored location (Berlin),
# for looking at by eye:   cmake/xvfb-session --wm -- tests/gui/shots.sh BINARY OUTDIR
# Each shot waits for the panel's first record and one more second for its fades.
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
    sleep 1
    walk_shot "window-$((100 + scale * 25))"
    walk_close
  ) || exit 1
done
echo "screenshots in $out"
