#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""The whole program on an X server with a window manager: a first start with fresh settings
draws a window that is not blank, with its frame on the screen; a second start while the
first runs leaves at once; a close as a user would ends it with status 0 and the window's
settings stored; a killed instance does not block the next start. The first start is
--verbose; the others must be quiet.
    smoke.py PROGRAM OUTDIR
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from walk import TITLE, Window, fail, run  # noqa: E402


def windows():
    done = subprocess.run(["xdotool", "search", "--name", "^%s$" % TITLE],
                          capture_output=True, text=True)
    return done.stdout.split()


def magick(path, fmt):
    return int(subprocess.run(["convert", path, "-format", fmt, "info:"], check=True,
                              capture_output=True, text=True).stdout)


def main(args):
    program, out = args
    with Window(program, out, log="first") as w:
        w.start(args=["--verbose"])
        # The window carries the program's icon, from 16 px up (set just after it shows).
        w.wait(lambda: "Icon (16 x 16)" in subprocess.run(
            ["xprop", "-id", str(w.win_id), "_NET_WM_ICON"], capture_output=True,
            text=True).stdout, "the window's 16 px icon", timeout=10)
        # Not blank: the interface has drawn text and glyphs on its background.
        shot = w.shot("smoke")
        colours = magick(shot, "%k")
        deviation = magick(shot, "%[fx:int(1000*standard_deviation)]")
        if colours <= 16 or deviation <= 5:
            fail("the window looks blank (%s: %d colours)" % (shot, colours))
        print("screenshot: %s (%d colours)" % (shot, colours))

        # The frame, title bar included, lies on the screen.
        info = subprocess.run(["xwininfo", "-id", str(w.win_id), "-frame"], check=True,
                              capture_output=True, text=True).stdout
        x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
        if x < 0 or y < 0:
            fail("the frame at %d,%d is off the screen" % (x, y))

        # A second start while the first runs: status 0 at once, no second window, even with
        # runtime and temporary folders of its own (the lock lies beside the settings file).
        env = w.environment()
        env["TMPDIR"] = os.path.join(w.work, "tmp2")
        env["XDG_RUNTIME_DIR"] = os.path.join(w.work, "runtime2")
        os.makedirs(env["TMPDIR"])
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        second = subprocess.run([program], env=env, timeout=30,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if second.returncode != 0:
            fail("the second start ended with %d" % second.returncode)
        if len(windows()) != 1:
            fail("a second window appeared")
        w.window()  # the first still answers

        w.close()
        settings = w.settings()
        if not settings.has_section("window"):
            fail("no [window] group in the settings")
        if not settings.get("window", "geometry", fallback="").startswith("@Rect("):
            fail("window/geometry not written")
        if settings.get("window", "scaleIndex", fallback="") != "0":
            fail("window/scaleIndex not written as 0")
        with open(w.log_path, encoding="utf-8", errors="replace") as f:
            if not any(re.match(r"(quillaret\.global: )?app path is '", line) for line in f):
                fail("no 'app path is' line in the log")

        # A killed instance does not block the next start.
        w.start(log="killed")
        w.process.kill()
        w.process.wait()
        w.wait(lambda: not windows(), "the killed window gone", timeout=10)
        # SIGTERM (a logout, a service manager) ends it as cleanly as closing the window: status
        # 0, the settings whole and no lock left beside them.
        w.start(log="after-kill")
        w.process.terminate()
        if w.process.wait(timeout=30) != 0:
            fail("exit status %s on SIGTERM" % w.process.returncode)
        if not w.setting("window", "geometry").startswith("@Rect("):
            fail("the settings lost the window's geometry on SIGTERM")
        if os.path.exists(w.settings_path + ".lock"):
            fail("a settings lock left after SIGTERM")
        # Without --verbose or QT_LOGGING_RULES the program's debug lines stay away.
        with open(w.log_path, encoding="utf-8", errors="replace") as f:
            if any(re.match(r"(quillaret\.[a-z]+: )?(app path is|font size)", line) for line in f):
                fail("debug lines on a plain start")
    print("PASS")


if __name__ == "__main__":
    run(main)
