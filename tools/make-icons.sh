#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# make-icons.sh [OUT_DIR] [PREVIEW_PNG]: the program's PNG icons in the hicolor theme, 16 to
# 256 px, rendered from the drawn scalable icon
# (packaging/icons/hicolor/scalable/apps/com.tamvir.quillaret.svg). With PREVIEW_PNG, also a
# sheet of the 16, 22, 24 and 48 px renderings on a light and a dark panel, four times
# enlarged, to look at. Needs librsvg2-bin (rsvg-convert) and ImageMagick.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/packaging/icons/hicolor}"
preview="${2:-}"
name="com.tamvir.quillaret"
svg="$root/packaging/icons/hicolor/scalable/apps/$name.svg"

# PNG without time stamps or other text chunks, so the bytes depend on the drawing alone.
for size in 16 22 24 32 48 64 128 256; do
    dir="$out/${size}x${size}/apps"
    mkdir -p "$dir"
    rsvg-convert -w "$size" -h "$size" "$svg" \
        | convert - -strip -define png:exclude-chunks=date,time,tEXt,zTXt,iTXt "PNG32:$dir/$name.png"
done
echo "icons written to $out"

if [ -n "$preview" ]; then
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' EXIT
    rows=()
    for panel in "#f2f2f2" "#2b2b2b"; do
        tiles=()
        for size in 16 22 24 48; do
            tile="$tmp/${#rows[@]}-$size.png"
            convert -size 56x56 "xc:$panel" "$out/${size}x${size}/apps/$name.png" \
                -gravity center -composite -filter point -resize 400% "$tile"
            tiles+=("$tile")
        done
        convert "${tiles[@]}" +append "$tmp/row${#rows[@]}.png"
        rows+=("$tmp/row${#rows[@]}.png")
    done
    convert "${rows[@]}" -append "$preview"
    echo "preview: $preview"
fi
