#!/bin/sh
# SPDX-License-Identifier: AGPL-3.0-or-later
# Makes res/images/moon.png: the near side of the Moon as a lit disc, north up, seen
# from afar (orthographic), transparent outside the disc.
#
#   tools/moon/generate.sh [moon-texture.png] [out.png]
#
# Source: the public-domain Moon map textures/moon.png of Debian's stellarium-data
# 0.22.2 (USGS Astrogeology and Clementine data), an equirectangular map with
# longitude 0 in the middle. Needs ImageMagick 6 (convert).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
source=${1:-/usr/share/stellarium/textures/moon.png}
target=${2:-$here/../../res/images/moon.png}
size=512
# Rendered at twice the size and scaled down, so the rim is smooth.
big=$((size * 2))

[ -r "$source" ] || { echo "missing $source (apt-get install stellarium-data)" >&2; exit 1; }
expected=3e01239f2a78124d53f13e3c80e7aea8
actual=$(md5sum < "$source" | cut -d' ' -f1)
[ "$actual" = "$expected" ] || echo "note: $source differs from the texture this was made from" >&2

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# For each point of the disc: its latitude and longitude on the sphere, the texture
# there, and a mild darkening towards the rim (the full Moon is nearly flat-lit).
convert -size ${big}x${big} xc:black "$source" -colorspace RGB -virtual-pixel edge \
    -fx 'xdisc = (i + 0.5) / w * 2 - 1; ydisc = (j + 0.5) / h * 2 - 1;
         rsq = xdisc * xdisc + ydisc * ydisc; rsq = min(rsq, 1);
         lat = asin(-ydisc); coslat = max(cos(lat), 1e-9);
         lon = asin(max(-1, min(1, xdisc / coslat)));
         tu = (lon / (2 * pi) + 0.5) * v.w - 0.5; tv = (0.5 - lat / pi) * v.h - 0.5;
         min(1, v.p{tu,tv} * (0.8 + 0.2 * sqrt(1 - rsq)) * 1.3)' \
    -colorspace sRGB "$tmp/colour.png"
convert -size ${big}x${big} xc:black -fill white \
    -draw "circle $((big / 2 - 1)),$((big / 2 - 1)) $((big / 2 - 1)),0" "$tmp/mask.png"
convert "$tmp/colour.png" "$tmp/mask.png" -alpha off -compose CopyOpacity -composite \
    -filter Lanczos -resize ${size}x${size} -strip \
    -define png:exclude-chunks=date,time "PNG32:$target"
echo "wrote $target"
