#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# install-check.sh BUILD_DIR SOURCE_DIR OUTDIR: installs the build into a fresh prefix (with a
# blank in its path), checks the tree and the desktop files, then runs the window smoke test
# on the installed program, which must find its data files from its own place. Run it through
# cmake/xvfb-session --wm.
set -uo pipefail

build="$1"
source="$2"
out="$3"
mkdir -p "$out"

work="$(mktemp -d "${TMPDIR:-/tmp}/quillaret-install.XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/a prefix"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >"$out/install.log" 2>&1 \
    || { cat "$out/install.log" >&2; fail "cmake --install failed"; }

id="com.tamvir.quillaret"
for file in bin/quillaret bin/quillaret-cli share/quillaret/res/geo/cities.txt \
        share/quillaret/res/fonts/pt-sans.ttf share/applications/$id.desktop \
        share/metainfo/$id.metainfo.xml; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
if [ -d "$source/packaging/icons/hicolor" ]; then
    for size in 16 22 24 32 48 64 128 256; do
        icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
        [ -f "$icon" ] || fail "no ${size} px icon"
        [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "$icon is not ${size} px"
    done
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
fi

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" \
    || fail "appstreamcli validate"

"$source/tests/gui/smoke.py" "$prefix/bin/quillaret" "$out" || fail "the installed program"
echo "PASS"
