# SPDX-License-Identifier: AGPL-3.0-or-later
# Shared steps of the window walks: source it from a walk script that runs on an X server
# with a window manager (cmake/xvfb-session --wm). The program reports what it shows through
# its test seam: with QUILLARET_TEST_REPORT naming a file, QML appends JSON lines
# {"key": ..., "value": ...} to it (UI.testReport).
#
#   walk_setup OUTDIR               fresh settings and lock folder; sets WALK_SETTINGS, WALK_REPORT
#   walk_store_location NAME REGION COUNTRY LON LAT   a stored location in the fresh settings
#   walk_store_scale INDEX          a stored scale (0: 100 %, 1: 125 %, 2: 150 %, ...)
#   walk_start BINARY               starts the program; sets WALK_PID, WALK_WINDOW
#   walk_ppp                        prints the window's pixels per point (from its report)
#   walk_click X Y                  left click at X, Y points from the window's top left
#   walk_move X Y                   moves the mouse there
#   walk_key KEYS...                xdotool key names, sent to the window
#   walk_type TEXT                  types text into the focused field
#   walk_wait_report KEY [N]        waits until the report holds N lines (default 1) of KEY
#   walk_last_report KEY            prints the value of the last line of KEY (JSON)
#   walk_shot NAME                  screenshot of the window into OUTDIR/NAME.png
#   walk_close                      closes the window as a user would and waits for the exit
#   walk_fail MESSAGE               prints the message and the program's log, exits 1
set -uo pipefail

WALK_TITLE="Tamvir Quillaret 3"
WALK_PID=""
WALK_WINDOW=""

walk_setup() {
    WALK_OUT="$1"
    mkdir -p "$WALK_OUT"
    WALK_WORK="$(mktemp -d "${TMPDIR:-/tmp}/quillaret-walk.XXXXXX")"
    export XDG_CONFIG_HOME="$WALK_WORK/config"
    export XDG_RUNTIME_DIR="$WALK_WORK/runtime"
    export TMPDIR="$WALK_WORK/tmp"
    mkdir -p "$XDG_CONFIG_HOME/Tamvir" "$XDG_RUNTIME_DIR" "$TMPDIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    WALK_SETTINGS="$XDG_CONFIG_HOME/Tamvir/Quillaret.conf"
    WALK_REPORT="$WALK_WORK/report.jsonl"
    export QUILLARET_TEST_REPORT="$WALK_REPORT"
    : >"$WALK_REPORT"
    # A walk reaches nothing but loopback: the daily update check stays off, and a walk that
    # switches it on finds today's check done.
    printf '[global]\ncheckForUpdates=false\nlastUpdate=%s\n\n' "$(date +%F)" >"$WALK_SETTINGS"
    trap walk_cleanup EXIT
}

walk_cleanup() {
    [ -n "$WALK_PID" ] && kill -9 "$WALK_PID" 2>/dev/null
    rm -rf "$WALK_WORK"
}

walk_store_location() {
    cat >>"$WALK_SETTINGS" <<INI
[location]
name=$1
region=$2
country=$3
longitude=$4
latitude=$5

INI
}

walk_store_scale() {
    printf '[window]\nscaleIndex=%s\n\n' "$1" >>"$WALK_SETTINGS"
}

walk_fail() {
    echo "FAIL: $*" >&2
    [ -f "$WALK_OUT/program.log" ] && { echo "--- program log" >&2; tail -n 40 "$WALK_OUT/program.log" >&2; }
    [ -f "$WALK_REPORT" ] && { echo "--- report" >&2; tail -n 20 "$WALK_REPORT" >&2; }
    exit 1
}

walk_start() {
    "$1" >"$WALK_OUT/program.log" 2>&1 &
    WALK_PID=$!
    for _ in $(seq 300); do
        WALK_WINDOW="$(xdotool search --name "^$WALK_TITLE\$" 2>/dev/null | head -n1)"
        [ -n "$WALK_WINDOW" ] && break
        kill -0 "$WALK_PID" 2>/dev/null || walk_fail "the program ended before its window showed"
        sleep 0.1
    done
    [ -n "$WALK_WINDOW" ] || walk_fail "no window titled '$WALK_TITLE'"
    walk_wait_report window
}

walk_count_report() {
    /usr/bin/python3 - "$WALK_REPORT" "$1" <<'PY'
import json, sys
n = 0
for line in open(sys.argv[1], encoding="utf-8"):
    try:
        if json.loads(line).get("key") == sys.argv[2]:
            n += 1
    except ValueError:
        pass
print(n)
PY
}

walk_wait_report() {
    local key="$1" want="${2:-1}"
    for _ in $(seq 300); do
        [ "$(walk_count_report "$key")" -ge "$want" ] && return 0
        sleep 0.1
    done
    walk_fail "no report '$key' (wanted $want)"
}

walk_last_report() {
    /usr/bin/python3 - "$WALK_REPORT" "$1" <<'PY'
import json, sys
last = None
for line in open(sys.argv[1], encoding="utf-8"):
    try:
        row = json.loads(line)
    except ValueError:
        continue
    if row.get("key") == sys.argv[2]:
        last = row.get("value")
print(json.dumps(last))
PY
}

walk_ppp() {
    walk_last_report window | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["ppp"])'
}

# Points to window pixels, rounded.
walk_px() {
    /usr/bin/python3 -c "import sys; print(round(float(sys.argv[1]) * float(sys.argv[2])))" "$1" "$(walk_ppp)"
}

walk_move() {
    xdotool mousemove --window "$WALK_WINDOW" "$(walk_px "$1")" "$(walk_px "$2")"
    sleep 0.1
}

walk_click() {
    walk_move "$1" "$2"
    xdotool click 1
    sleep 0.2
}

walk_key() {
    xdotool windowactivate --sync "$WALK_WINDOW" 2>/dev/null
    xdotool key --window "$WALK_WINDOW" "$@"
    sleep 0.2
}

walk_type() {
    xdotool type --delay 40 "$1"
    sleep 0.2
}

walk_shot() {
    import -window "$WALK_WINDOW" "$WALK_OUT/$1.png"
}

walk_close() {
    wmctrl -c "$WALK_TITLE"
    for _ in $(seq 300); do
        if ! kill -0 "$WALK_PID" 2>/dev/null; then
            wait "$WALK_PID"
            local status=$?
            WALK_PID=""
            [ "$status" -eq 0 ] || walk_fail "the program exited with status $status"
            return 0
        fi
        sleep 0.1
    done
    walk_fail "the program did not end after its window was closed"
}
