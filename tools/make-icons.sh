#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# make-icons.sh [MOON_PNG] [OUT_DIR]: the program's icons in the hicolor theme, made from the
# Moon picture (default res/images/moon.png, a 512 px disc on transparency) into
# packaging/icons/hicolor/: PNGs of 16 to 256 px and a scalable SVG that carries the picture.
# Needs ImageMagick (convert). The output carries no dates, so a second run changes nothing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source_png="${1:-$root/res/images/moon.png}"
out="${2:-$root/packaging/icons/hicolor}"
name="com.tamvir.quillaret"

[ -f "$source_png" ] || { echo "no picture at $source_png" >&2; exit 1; }
read -r width height < <(identify -format '%w %h\n' "$source_png" | head -n1)
[ "$width" = "$height" ] || { echo "$source_png is not square (${width}x${height})" >&2; exit 1; }
[ "$width" -ge 256 ] || { echo "$source_png is smaller than 256 px" >&2; exit 1; }

# PNG without time stamps or other text chunks, so the bytes depend on the picture alone.
png() {
    convert "$source_png" -background none -filter Lanczos -resize "$1x$1" -strip \
        -define png:exclude-chunks=date,time,tEXt,zTXt,iTXt "PNG32:$2"
}

for size in 16 22 24 32 48 64 128 256; do
    dir="$out/${size}x${size}/apps"
    mkdir -p "$dir"
    png "$size" "$dir/$name.png"
done

# The scalable icon is the 256 px picture inside an SVG: the disc is a photograph, so there is
# no drawing to scale, and desktops that prefer scalable icons still find one.
dir="$out/scalable/apps"
mkdir -p "$dir"
tmp="$(mktemp)"
trap 'rm -f "$tmp"' EXIT
png 256 "$tmp"
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\n'
    printf '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
    printf 'width="256" height="256" viewBox="0 0 256 256">\n'
    printf '<image width="256" height="256" xlink:href="data:image/png;base64,'
    base64 -w0 "$tmp"
    printf '"/>\n</svg>\n'
} >"$dir/$name.svg"

echo "icons written to $out"
