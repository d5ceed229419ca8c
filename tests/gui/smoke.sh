#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# smoke.sh BINARY OUTDIR: the whole program on an X server with a window manager (run it
# through cmake/xvfb-session --wm). Starts it with fresh settings, finds the window by its
# title, looks at it, closes it as a user would and checks the exit status and the stored
# settings; a second start while the first runs must leave at once; a start after a killed
# first instance must work. The first start is --verbose; the others must be quiet.
set -uo pipefail

binary="$1"
out="$2"
title="Tamvir Quillaret 3"
mkdir -p "$out"

work="$(mktemp -d "${TMPDIR:-/tmp}/quillaret-smoke.XXXXXX")"
export XDG_CONFIG_HOME="$work/config"
# The single-instance lock lives in the runtime folder (else the temporary folder): private
# ones keep this run apart from any other copy of the program on the machine.
export TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"
settings="$XDG_CONFIG_HOME/Tamvir/Quillaret.conf"
# Nothing but loopback: fresh settings apart from the daily update check, which stays off.
mkdir -p "$XDG_CONFIG_HOME/Tamvir"
printf '[global]\ncheckForUpdates=false\n\n' >"$settings"

pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for log in "$out"/*.log; do
        [ -f "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
    done
    exit 1
}

windows() {
    xdotool search --name "^$title\$" 2>/dev/null
}

# Waits for the window; prints its id.
wait_window() {
    local id
    for _ in $(seq 300); do
        id="$(windows | head -n1)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Waits for the process to end and sets status (not in a subshell: only the parent can wait).
wait_exit() {
    local pid="$1"
    for _ in $(seq 300); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            status=$?
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Asks the window manager to close the window as a user would. A window that has only just
# appeared may not be managed yet: wmctrl then finds nothing, so try again for a while.
close_window() {
    for _ in $(seq 50); do
        wmctrl -c "$title" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# start NAME [ARGS...]: the log goes to OUTDIR/NAME.log.
start() {
    local name="$1"
    shift
    "$binary" "$@" >"$out/$name.log" 2>&1 &
    pid=$!
    pids+=("$pid")
}

# --- first start, fresh settings
start first --verbose
id="$(wait_window)" || fail "no window titled '$title'"
# The window carries the program's icon, from 16 px up (set just after the window shows).
icon=""
for _ in $(seq 50); do
    icon="$(xprop -id "$id" _NET_WM_ICON)"
    [[ $icon == *"Icon (16 x 16)"* ]] && break
    sleep 0.1
done
[[ $icon == *"Icon (16 x 16)"* ]] || fail "the window has no 16 px icon"

# Not blank: the interface has drawn text and a glyph on its background.
shot="$out/smoke.png"
drawn=0
for _ in $(seq 100); do
    if import -window "$id" "$shot" 2>/dev/null; then
        colours="$(convert "$shot" -format '%k' info:)"
        deviation="$(convert "$shot" -format '%[fx:int(1000*standard_deviation)]' info:)"
        if [ "$colours" -gt 16 ] && [ "$deviation" -gt 5 ]; then
            drawn=1
            break
        fi
    fi
    sleep 0.2
done
[ "$drawn" = 1 ] || fail "the window stays blank ($shot: $colours colours)"
echo "screenshot: $shot ($colours colours)"

# The frame, title bar included, lies on the screen.
sleep 0.5
frame_x="$(xwininfo -id "$id" -frame | awk '/Absolute upper-left X/ {print $4}')"
frame_y="$(xwininfo -id "$id" -frame | awk '/Absolute upper-left Y/ {print $4}')"
[ "$frame_x" -ge 0 ] && [ "$frame_y" -ge 0 ] || fail "frame at $frame_x,$frame_y is off the screen"

# --- a second start while the first runs: status 0 at once, no second window, even with
# runtime and temporary folders of its own (the lock lies beside the settings file)
mkdir -p "$work/tmp2" && mkdir -m 700 "$work/runtime2"
TMPDIR="$work/tmp2" XDG_RUNTIME_DIR="$work/runtime2" timeout 30 "$binary" >"$out/second.log" 2>&1
second=$?
[ "$second" = 0 ] || fail "second start ended with $second"
[ "$(windows | wc -l)" = 1 ] || fail "a second window appeared"
kill -0 "$pid" 2>/dev/null || fail "the first instance died when the second started"

# --- close it as a user would
close_window || fail "wmctrl could not close the window"
wait_exit "$pid" || fail "the program did not end after its window was closed"
[ "$status" = 0 ] || fail "exit status $status after closing the window"

[ -f "$settings" ] || fail "no settings written to $settings"
grep -q '^\[window\]' "$settings" || fail "no [window] group in the settings"
grep -q '^geometry=@Rect(' "$settings" || fail "window/geometry not written"
grep -q '^scaleIndex=0$' "$settings" || fail "window/scaleIndex not written as 0"
grep -qE "^(quillaret\.global: )?app path is '" "$out/first.log" || fail "no 'app path is' line in the log"
# Any warning from the interface names its file.
if grep -E 'qrc:/|file:///|cannot load the font' "$out/first.log"; then
    fail "the interface reported problems"
fi

# --- a killed instance does not block the next start
start killed
wait_window >/dev/null || fail "no window on the start after a clean exit"
kill -9 "$pid"
wait "$pid" 2>/dev/null
for _ in $(seq 50); do [ -z "$(windows)" ] && break; sleep 0.1; done

start after-kill
wait_window >/dev/null || fail "no window on the start after a killed instance"
# SIGTERM (a logout, a service manager) ends it as cleanly as closing the window.
rm -f "$settings"
kill -TERM "$pid"
wait_exit "$pid" || fail "the program did not end on SIGTERM"
[ "$status" = 0 ] || fail "exit status $status on SIGTERM"
grep -q '^geometry=@Rect(' "$settings" || fail "no settings written on SIGTERM"
# Without --verbose or QT_LOGGING_RULES the program's debug lines stay away.
if grep -E "^(quillaret\.[a-z]+: )?(app path is|font size)" "$out/after-kill.log"; then
    fail "debug lines on a plain start"
fi

echo "PASS"
