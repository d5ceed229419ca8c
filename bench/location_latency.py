#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""In the real window's settings page: the time from a keystroke in the city field (the search
it asks for) to the list shown, and from a mouse move over the world map to the nearest city
shown, as the form itself stamps them. Run it under cmake/xvfb-session --wm:
    bench/location_latency.py PROGRAM [ROUNDS]
Typing is slow enough that every keystroke gets its list; the map is crossed once at a walking
pace and once in a fast sweep, where the newest point must still be answered promptly.
Prints the medians in milliseconds.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "gui"))
from walk import BERLIN, Window, run  # noqa: E402


def stamps(w, asked, answered):
    p = w.item("locationForm", asked, answered)["props"]
    return p[asked], p[answered]


def collect(w, asked, answered, act):
    """Runs act() while watching the form's stamps; the latency of every answer seen."""
    seen, latencies = set(), []

    def look():
        a, b = stamps(w, asked, answered)
        if b >= a > 0 and b not in seen:
            seen.add(b)
            latencies.append(b - a)
    act(look)
    end = time.monotonic() + 2
    while time.monotonic() < end:
        look()
        time.sleep(0.01)
    return latencies


def median(values):
    if not values:
        return "no answers"
    return "%.1f ms (n=%d, min %.0f, max %.0f)" % (statistics.median(values), len(values),
                                                   min(values), max(values))


def main(args):
    program = args[0]
    rounds = int(args[1]) if len(args) > 1 else 5
    with Window(program, tempfile.mkdtemp(prefix="location-latency."), location=BERLIN) as w:
        w.start()
        w.click("pageButtonSettings")
        w.wait_item("settingsPage", lambda i: i["visible"])

        def typing(look):
            for word in ("berlin", "paris", "new york", "sydney", "tokyo"):
                for _ in range(rounds):
                    w.click("city/field")
                    for letter in word:
                        subprocess.run(["xdotool", "type", letter], check=True)
                        end = time.monotonic() + 0.25
                        while time.monotonic() < end:
                            look()
                            time.sleep(0.01)
                    w.click("longitude/field")
        typed = collect(w, "searchAskedAt", "searchAnsweredAt", typing)

        box = w.item("map")["screen"]

        def walking(look):
            for _ in range(rounds):
                for i in range(0, 101, 4):
                    x = round(box["x"] + 5 + i * (box["width"] - 10) / 100)
                    y = round(box["y"] + box["height"] * (0.3 + i * 0.004))
                    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)
                    end = time.monotonic() + 0.1
                    while time.monotonic() < end:
                        look()
                        time.sleep(0.01)
        walked = collect(w, "hoverAskedAt", "hoverAnsweredAt", walking)

        def sweeping(look):
            y = round(box["y"] + box["height"] / 2)
            for _ in range(rounds):
                for i in range(101):
                    subprocess.run(["xdotool", "mousemove",
                                    str(round(box["x"] + 5 + i * (box["width"] - 10) / 100)),
                                    str(y)], check=True)
                look()
                time.sleep(0.5)
                look()
        swept = collect(w, "hoverAskedAt", "hoverAnsweredAt", sweeping)

        print("keystroke to list shown:     %s" % median(typed))
        print("map move to nearest shown:   %s" % median(walked))
        print("fast sweep, move to nearest: %s" % median(swept))
        w.close()


if __name__ == "__main__":
    run(main)
