# SPDX-License-Identifier: AGPL-3.0-or-later
"""The window walks' driver: starts the real program on the X server of the session (run a walk
through cmake/xvfb-session --wm), talks to its test probe over a local socket, acts through
real input (xdotool) on items found by objectName, waits on what the probe reports, never on
a fixed sleep, takes screenshots and closes the window as a user would.

    with Window(program, out, location=BERLIN) as w:
        w.start()
        w.click("dayForward")
        w.wait(lambda: w.item("moonPanel", "entry")["props"]["entry"], "a record")
        w.close()

Run a walk's main function through run(main): a failure prints its reason and the end of the
program's log and exits 1.
"""
import configparser
import datetime
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import traceback

TITLE = "Tamvir Quillaret 3"
BERLIN = {"name": "Berlin", "region": "Land Berlin", "country": "Germany",
          "longitude": "13.41053", "latitude": "52.52437"}
# The interface's own warnings name their file; a font it ships must load.
WARNING_MARKS = ("qrc:/", "file:///", "cannot load the font")


class WalkError(Exception):
    pass


def fail(message):
    raise WalkError(message)


def run(main):
    """Runs a walk: exit 0 when main returns, 1 with the reason when it fails."""
    try:
        main(sys.argv[1:])
    except WalkError as e:
        print("FAIL: %s" % e, file=sys.stderr)
        for w in Window.started:
            w.dump_log()
        sys.exit(1)
    except Exception:  # a fault in the walk itself: show where
        traceback.print_exc()
        for w in Window.started:
            w.dump_log()
        sys.exit(1)
    finally:
        for w in Window.started:
            w.cleanup()


def wait(condition, what, timeout=30.0, interval=0.03):
    """Polls condition() until it returns something true; returns that. Errors in reading a
    half-built state (a missing key, a None) count as not yet."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            last = condition()
            if last:
                return last
        except (KeyError, IndexError, TypeError, ValueError) as e:
            last = "%s: %s" % (type(e).__name__, e)
        if time.monotonic() > deadline:
            fail("timed out after %gs waiting for %s (last: %.300s)" % (timeout, what, last))
        time.sleep(interval)


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Probe:
    """One connection to the program's test probe: a JSON object a line each way."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(30)
        self.sock.connect(path)
        self.buffer = b""

    def ask(self, op, **fields):
        fields["op"] = op
        self.sock.sendall(json.dumps(fields).encode() + b"\n")
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                fail("the program closed the probe's connection")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        reply = json.loads(line)
        if not reply.get("ok"):
            fail("probe: %s" % reply.get("error"))
        return reply

    def close(self):
        self.sock.close()


class Window:
    """The program with a fresh settings folder, runtime folder and temporary folder of its own."""

    started = []

    def __init__(self, program, out, *, location=None, scale=None, settings=None,
                 updates=False, faketime=None, log="program"):
        self.program = program
        self.out = out
        os.makedirs(out, exist_ok=True)
        self.work = tempfile.mkdtemp(prefix="quillaret-walk.")
        self.config = os.path.join(self.work, "config")
        self.runtime = os.path.join(self.work, "runtime")
        self.tmp = os.path.join(self.work, "tmp")
        os.makedirs(os.path.join(self.config, "Tamvir"))
        os.makedirs(self.runtime, mode=0o700)
        os.makedirs(self.tmp)
        self.settings_path = os.path.join(self.config, "Tamvir", "Quillaret.conf")
        self.faketime = faketime
        self.log_name = log
        self.process = None
        self.probe = None
        self.win_id = None
        # A walk reaches nothing but loopback: the daily update check is off, or on with
        # today's check done.
        groups = {"global": {"checkForUpdates": "true" if updates else "false",
                             "lastUpdate": datetime.date.today().isoformat()}}
        if location:
            groups["location"] = dict(location)
        if scale is not None:
            groups["window"] = {"scaleIndex": str(scale)}
        for group, values in (settings or {}).items():
            groups.setdefault(group, {}).update(values)
        with open(self.settings_path, "w", encoding="utf-8") as f:
            for group, values in groups.items():
                f.write("[%s]\n" % group)
                for key, value in values.items():
                    f.write("%s=%s\n" % (key, value))
                f.write("\n")
        Window.started.append(self)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cleanup()
        return False

    @property
    def log_path(self):
        return os.path.join(self.out, self.log_name + ".log")

    def environment(self):
        env = dict(os.environ)
        env.update(XDG_CONFIG_HOME=self.config, XDG_RUNTIME_DIR=self.runtime, TMPDIR=self.tmp,
                   QUILLARET_TEST_PROBE=os.path.join(self.runtime, "probe"))
        return env

    def start(self, log=None, args=()):
        """Starts the program and waits until its window is shown and drawn."""
        if log:
            self.log_name = log
        env = self.environment()
        command = [self.program] + list(args)
        if self.faketime:
            command = ["faketime", "-f", "@" + self.faketime] + command
            env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(command, env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        path = env["QUILLARET_TEST_PROBE"]

        def connect():
            if self.process.poll() is not None:
                code = self.process.returncode
                fail("the program ended (status %s) before its probe opened%s" % (
                    code, ": its single-instance guard saw another instance" if code == 0 else ""))
            try:
                return Probe(path)
            except OSError:
                return None
        self.probe = wait(connect, "the program's probe", timeout=60)
        state = self.wait(lambda: (lambda s: s if s["visible"] and s["exposed"] and s["frames"] > 0
                                   else None)(self.window()), "the window drawn", timeout=60)
        self.win_id = int(state["winId"])
        return state

    # --- what the probe reports
    def ask(self, op, **fields):
        if self.process.poll() is not None:
            fail("the program ended with status %s" % self.process.returncode)
        return self.probe.ask(op, **fields)

    def window(self):
        return self.ask("window")

    def item(self, name, *props):
        return self.ask("item", name=name, props=list(props))

    def items(self, names, *props):
        return self.ask("items", names=list(names), props=list(props))["items"]

    def obj(self, name, depth=2):
        reply = self.ask("object", name=name, depth=depth)
        return reply["value"] if reply["found"] else None

    def prop(self, name, prop):
        """One property of an item, or None while the item is not there."""
        state = self.item(name, prop)
        return state["props"].get(prop) if state["found"] else None

    def wait(self, condition, what, timeout=30.0):
        return wait(condition, what, timeout)

    def wait_item(self, name, test=lambda i: True, what=None, props=(), timeout=30.0):
        """Waits until the item is there and test(item state) holds; returns the state."""
        def ready():
            state = self.item(name, *props)
            return state if state["found"] and test(state) else None
        return self.wait(ready, what or "item '%s'" % name, timeout)

    # --- acting as a user
    def point(self, name, fx=0.5, fy=0.5):
        """Screen pixels of a point inside a shown, enabled item (fractions of its size)."""
        state = self.wait_item(name, lambda i: i["visible"] and i["enabled"],
                               "item '%s' shown and enabled" % name)
        r = state["screen"]
        return round(r["x"] + fx * r["width"]), round(r["y"] + fy * r["height"])

    def click(self, name, fx=0.5, fy=0.5, button=1, repeat=1):
        x, y = self.point(name, fx, fy)
        self.click_at(x, y, button, repeat)

    def click_at(self, x, y, button=1, repeat=1):
        xdotool("mousemove", "--sync", x, y)
        xdotool("click", "--repeat", repeat, "--delay", 60, button)

    def move(self, name, fx=0.5, fy=0.5):
        x, y = self.point(name, fx, fy)
        xdotool("mousemove", "--sync", x, y)

    def activate(self):
        if not self.window()["active"]:
            xdotool("windowactivate", "--sync", self.win_id)
            self.wait(lambda: self.window()["active"], "the window active", timeout=10)

    def key(self, *keys):
        self.activate()
        xdotool("key", "--delay", 30, *keys)

    def type(self, text):
        xdotool("type", "--delay", 30, text)

    # --- pictures
    def settle(self, quiet=0.3, timeout=20.0):
        """Waits until the latest state is drawn and the window stopped repainting (fades
        and moves end), so a screenshot shows the resting window."""
        before = self.ask("repaint")["frames"]
        self.wait(lambda: self.window()["frames"] > before, "a new frame", timeout)
        deadline = time.monotonic() + timeout
        frames, since = self.window()["frames"], time.monotonic()
        while time.monotonic() - since < quiet:
            if time.monotonic() > deadline:
                return  # something animates for good (a spinner): take it as it is
            time.sleep(0.05)
            now = self.window()["frames"]
            if now != frames:
                frames, since = now, time.monotonic()

    def shot(self, name, root=False):
        self.settle()
        path = os.path.join(self.out, name + ".png")
        target = "root" if root else str(self.win_id)
        subprocess.run(["import", "-window", target, path], check=True)
        return path

    # --- the end
    def close(self, status=0):
        """Closes the window as a user would; checks the exit status."""
        self.probe.close()
        # A window that has only just appeared may not be managed yet: wmctrl finds nothing.
        self.wait(lambda: subprocess.run(["wmctrl", "-i", "-c", hex(self.win_id)],
                                         stderr=subprocess.DEVNULL).returncode == 0,
                  "the window manager closing the window", timeout=10)
        try:
            code = self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            fail("the program did not end after its window was closed")
        self.log.close()
        if code != status:
            fail("the program exited with status %s" % code)
        self.check_log()

    def check_log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            bad = [line.rstrip() for line in f if any(m in line for m in WARNING_MARKS)]
        if bad:
            fail("the interface wrote warnings:\n  " + "\n  ".join(bad[:10]))

    def settings(self):
        parser = configparser.RawConfigParser()
        parser.optionxform = str
        parser.read(self.settings_path, encoding="utf-8")
        return parser

    def setting(self, group, key):
        return self.settings().get(group, key, fallback="")

    def wait_setting(self, group, key, test, what):
        return self.wait(lambda: test(self.setting(group, key)), what, timeout=10)

    def dump_log(self):
        if os.path.exists(self.log_path):
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                lines = f.readlines()[-40:]
            print("--- %s" % self.log_path, file=sys.stderr)
            sys.stderr.writelines(lines)

    def cleanup(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def cli(program, *args):
    """quillaret-cli's JSON for the arguments."""
    done = subprocess.run([program] + list(args), capture_output=True, text=True)
    if done.returncode != 0:
        fail("quillaret-cli %s: %s" % (" ".join(args), done.stderr.strip()))
    return json.loads(done.stdout)


def minute(iso):
    """The local minute '2026-03-20T12:00' of an ISO time with offset (or None)."""
    return iso[:16] if iso else None


RECORD_TIMES = ("nextRising", "nextSetting", "upperTransit", "lowerTransit", "prevNewMoon",
                "nextNewMoon", "prevFirstQuarter", "nextFirstQuarter", "prevFullMoon",
                "nextFullMoon", "prevThirdQuarter", "nextThirdQuarter")


def record_differences(record, expected):
    """How a record the probe read differs from quillaret-cli's for the same minute and place:
    times to the minute, numbers to 1e-9; an empty list when they agree."""
    bad = []
    for key in ("time",) + RECORD_TIMES:
        if minute(record.get(key)) != minute(expected.get(key)):
            bad.append("%s: window %r, cli %r" % (key, record.get(key), expected.get(key)))
    for key in ("lunarDay", "zodiac", "isVoC"):
        if record.get(key) != expected.get(key):
            bad.append("%s: window %r, cli %r" % (key, record.get(key), expected.get(key)))
    for key in ("phase", "illumination", "zodiacDegrees"):
        if abs(record[key] - expected[key]) > 1e-9:
            bad.append("%s: window %r, cli %r" % (key, record[key], expected[key]))
    return bad
