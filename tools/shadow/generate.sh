#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The window's drop shadow as a nine-patch picture: a 48-pixel square blurred at half black,
# with 24 pixels of margin, drawn around the panels instead of a live blur of the layout.
#   tools/shadow/generate.sh   (writes res/images/shadow.png; needs imagemagick)
set -euo pipefail
out="$(dirname "$0")/../../res/images/shadow.png"
convert -size 96x96 xc:none -fill "rgba(0,0,0,0.5)" -draw "rectangle 24,24 71,71" \
    -channel A -blur 0x6 +channel -strip -define png:exclude-chunks=date,time "PNG32:$out"
echo "wrote $out"
