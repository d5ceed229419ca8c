#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# install-check.sh BUILD_DIR SOURCE_DIR OUTDIR: installs the build into a fresh prefix (with a
# blank in its path), checks the tree, the desktop files, the manual pages, the completion and
# the update archive's licence, then runs the window smoke test on the installed program,
# which must find its data files from its own place. Run it through cmake/xvfb-session --wm.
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
        share/quillaret/res/fonts/pt-sans.ttf share/quillaret/res/CREDITS \
        share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
        share/doc/quillaret/LICENSE share/doc/quillaret/cli-json.md \
        share/man/man1/quillaret.1 share/man/man1/quillaret-cli.1 \
        share/bash-completion/completions/quillaret-cli share/zsh/site-functions/_quillaret-cli; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
cmp -s "$source/LICENSE" "$prefix/share/doc/quillaret/LICENSE" || fail "the installed LICENSE differs"

# --version and --help answer without any display, status 0.
for program in quillaret quillaret-cli; do
    version="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$prefix/bin/$program" --version)" \
        || fail "$program --version failed without a display"
    [[ $version =~ ^$program\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$program --version said '$version'"
    help="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$prefix/bin/$program" --help)" \
        || fail "$program --help failed without a display"
    [[ $help == "Usage: $program "* ]] || fail "$program --help said '${help:0:60}'"
    page="$(MANWIDTH=80 man -M "$prefix/share/man" "$program" 2>&1)" || fail "man $program: $page"
    [[ $page == *NAME*"$program - "* ]] || fail "man $program shows no NAME section"
done

# The bash completion completes a command and a list of event kinds.
complete_line() {
    bash -c 'source /usr/share/bash-completion/bash_completion
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _quillaret_cli; echo "${COMPREPLY[*]}"' \
        complete "$prefix/share/bash-completion/completions/quillaret-cli" quillaret-cli "$@"
}
[ "$(complete_line mo)" = month ] || fail "bash completes 'mo' as '$(complete_line mo)'"
[ "$(complete_line ics --events phases,v)" = phases,void ] \
    || fail "bash completes '--events phases,v' as '$(complete_line ics --events phases,v)'"
# zsh finds the function for the command in its function path.
registered="$(zsh -fc 'fpath=("$1" $fpath); autoload -Uz compinit; compinit -u -d "$2"; print -r -- $_comps[quillaret-cli]' \
    zsh "$prefix/share/zsh/site-functions" "$work/zcompdump")"
[ "$registered" = _quillaret-cli ] || fail "zsh does not complete quillaret-cli ('$registered')"

# The update archive carries the licence too.
cpack --config "$build/CPackConfig.cmake" -D CPACK_OUTPUT_FILE_PREFIX="$work/package" >"$out/cpack.log" 2>&1 \
    || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
listing="$(tar -tzf "$work"/package/quillaret-linux-*.tar.gz)" || fail "the update archive is unreadable"
grep -qx "\(\./\)\?share/doc/quillaret/LICENSE" <<<"$listing" || fail "the update archive holds no LICENSE"
if [ -d "$source/packaging/icons/hicolor" ]; then
    for size in 16 22 24 32 48 64 128 256; do
        icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
        [ -f "$icon" ] || fail "no ${size} px icon"
        [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "$icon is not ${size} px"
    done
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
fi

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
# Both validators software centres use, at their strictest; the screenshots' addresses are
# not fetched (no network in tests).
appstreamcli validate --pedantic --no-net "$prefix/share/metainfo/$id.metainfo.xml" \
    || fail "appstreamcli validate --pedantic"
appstream-util validate-strict --nonet "$prefix/share/metainfo/$id.metainfo.xml" \
    || fail "appstream-util validate-strict"

"$source/tests/gui/smoke.py" "$prefix/bin/quillaret" "$out" || fail "the installed program"
echo "PASS"
