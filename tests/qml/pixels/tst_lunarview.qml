// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtTest 1.1
import "../../../qml/panel"

// The shadow over a plain white picture, sampled along the middle row.
Item {
    id: scene
    width: 240
    height: 240

    LunarView {
        id: view
        width: 200
        height: 200
        animated: false
        source: Qt.resolvedUrl("white.png")
    }

    TestCase {
        name: "LunarView"
        when: windowShown

        // "dark", "lit", or "-" where the terminator crosses the sample.
        function kind(image, x, y) {
            var r = image.red(x, y);
            if (r < 110)
                return "dark";
            if (r > 220)
                return "lit";
            return "-";
        }

        function rimIsPink(image) {
            var y = view.height / 2;
            return image.red(1, y) - image.green(1, y) > 40;
        }

        function sample() {
            var image = grabImage(view);
            var y = view.height / 2;
            return [0.05, 0.5, 0.95].map(function (f) {
                return kind(image, Math.round(f * (view.width - 1)), y);
            }).concat([rimIsPink(image)]);
        }

        // The middle-row samples, with the terminator samples of expected masked out.
        function masked(expected) {
            var got = sample();
            for (var i = 0; i < 3; ++i) {
                if (expected[i] === "-")
                    got[i] = "-";
            }
            return got;
        }

        function settle(expected) {
            // The canvas paints on a later frame; wait until it shows the phase (or give up
            // and let the comparison say what it shows).
            for (var i = 0; i < 40; ++i) {
                if (JSON.stringify(masked(expected)) === JSON.stringify(expected))
                    return;
                wait(25);
            }
        }

        function test_shadow_data() {
            var rows = [
                { phase: 0.0, north: ["dark", "dark", "dark", true] },
                { phase: 0.1, north: ["dark", "dark", "lit", false] },
                { phase: 0.25, north: ["dark", "-", "lit", false] },
                { phase: 0.5, north: ["lit", "lit", "lit", false] },
                { phase: 0.75, north: ["lit", "-", "dark", false] },
                { phase: 0.9, north: ["lit", "dark", "dark", false] },
                { phase: 0.996, north: ["dark", "dark", "dark", true] }
            ];
            var data = [];
            rows.forEach(function (row) {
                data.push({ tag: "north " + row.phase, phase: row.phase, mirrored: false, expected: row.north });
                data.push({ tag: "south " + row.phase, phase: row.phase, mirrored: true,
                            expected: [row.north[2], row.north[1], row.north[0], row.north[3]] });
            });
            return data;
        }

        function test_shadow(data) {
            view.mirrored = data.mirrored;
            view.phase = data.phase;
            settle(data.expected);
            compare(masked(data.expected), data.expected);
        }

        // Across new moon the picture runs the short way: from 0.98 to 0.02 it never comes
        // near full.
        function test_shortWayAcrossNewMoon() {
            view.animated = false;
            view.phase = 0.98;
            view.animated = true;
            var seen = [];
            var watch = function () { seen.push(view.drawnPhase); };
            view.drawnPhaseChanged.connect(watch);
            view.phase = 0.02;
            tryCompare(view, "drawnPhase", 0.02, 2000);
            view.drawnPhaseChanged.disconnect(watch);
            view.animated = false;
            verify(seen.length > 2);
            for (var i = 0; i < seen.length; ++i)
                verify(seen[i] >= 0.98 - 1e-9 || seen[i] <= 0.02 + 1e-9, "passed " + seen[i]);
        }
    }
}
