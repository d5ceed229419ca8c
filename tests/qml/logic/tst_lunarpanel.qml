// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtTest 1.1
import "../../../qml/panel"
import "../../../qml/js/lunar.js" as Lunar

Item {
    id: scene
    width: 294
    height: 560

    // A calculation that answers only when the test says so.
    QtObject {
        id: fake
        property var requests: []
        signal beginEphemeris()
        signal ephemerisCalculated(var ephe)
        function fullEphemeris(t) {
            requests.push(new Date(t.getTime()));
            beginEphemeris();
        }
    }

    Component {
        id: panelComponent
        LunarPanel {
            width: scene.width
            height: scene.height
            southern: false
        }
    }

    TestCase {
        name: "LunarPanel"
        when: windowShown

        function record(time, phase, zodiac) {
            var invalid = new Date(NaN);
            return {
                time: time, phase: phase, illumination: 0.5, lunarDay: 7, zodiac: zodiac,
                zodiacDegrees: 12.5, isVoC: true, nextRising: new Date(2026, 4, 1, 6, 5),
                nextSetting: invalid, upperTransit: invalid, lowerTransit: invalid,
                prevNewMoon: new Date(2026, 3, 17, 12, 41), nextNewMoon: new Date(2026, 4, 16, 20, 55),
                prevFirstQuarter: invalid, nextFirstQuarter: invalid,
                prevFullMoon: new Date(2026, 3, 2, 2, 23), nextFullMoon: invalid,
                prevThirdQuarter: invalid, nextThirdQuarter: invalid
            };
        }

        function makePanel() {
            fake.requests = [];
            var panel = createTemporaryObject(panelComponent, scene, { calculation: fake });
            verify(panel);
            return panel;
        }

        function texts(item, out) {
            if (item.objectName === "timeLine")
                return out;
            if (item.text !== undefined && item.visible)
                out.push(String(item.text));
            for (var i = 0; i < item.children.length; ++i)
                texts(item.children[i], out);
            return out;
        }

        // Before the first record: the spinner, no numbers, no sign, no dates.
        function test_emptyBeforeFirstRecord() {
            var panel = makePanel();
            verify(fake.requests.length >= 1);
            verify(panel.busy);
            verify(!panel.known);
            var shown = texts(panel, []).filter(function (t) { return t !== ""; });
            compare(shown, [], "texts shown: " + shown.join(" | "));
        }

        function test_latestRecordOnly() {
            var panel = makePanel();
            var asked = panel.dateTime;
            // Someone else's record, for another instant, is left alone.
            fake.ephemerisCalculated(record(new Date(2001, 0, 1), 0.3, 2));
            verify(!panel.known);
            fake.ephemerisCalculated(record(asked, 0.3, 2));
            verify(panel.known);
            verify(!panel.busy);
            compare(panel.entry.zodiac, 2);
            // A new instant: the old record stays shown but the spinner runs until its answer.
            panel.dateTime = new Date(2026, 4, 1, 10, 0);
            verify(panel.busy);
            fake.ephemerisCalculated(record(asked, 0.4, 3));
            verify(panel.busy);
            compare(panel.entry.zodiac, 2);
            fake.ephemerisCalculated(record(new Date(2026, 4, 1, 10, 0), 0.4, 3));
            verify(!panel.busy);
            compare(panel.entry.zodiac, 3);
        }

        function test_zodiacLine_data() {
            return [
                { tag: "Gemini, void", zodiac: 2, voc: true, has: ["12° 30' of Gemini \u264A", "Day of Light", "Void Course"] },
                { tag: "Pisces", zodiac: 11, voc: false, has: ["Pisces \u2653", "Day of Water"] },
                { tag: "below range", zodiac: -1, voc: false, has: [] },
                { tag: "beyond range", zodiac: 12, voc: false, has: [] }
            ];
        }

        function test_zodiacLine(data) {
            var panel = makePanel();
            var r = record(panel.dateTime, 0.3, data.zodiac);
            r.isVoC = data.voc;
            var text = panel.zodiacText(r);
            if (data.has.length === 0)
                compare(text, "");
            for (var i = 0; i < data.has.length; ++i)
                verify(text.indexOf(data.has[i]) >= 0, text);
            compare(text.indexOf("Void Course") >= 0, data.voc);
        }

        // A phase date moves the panel there and stops following the clock.
        function test_phaseDateClick() {
            var panel = makePanel();
            fake.ephemerisCalculated(record(panel.dateTime, 0.3, 2));
            var timeLine = findChild(panel, "timeLine");
            verify(timeLine.now);
            var rows = [];
            (function collect(item) {
                if (item.hasOwnProperty("prevDate") && item.hasOwnProperty("nextDate"))
                    rows.push(item);
                for (var i = 0; i < item.children.length; ++i)
                    collect(item.children[i]);
            })(panel);
            compare(rows.length, 4);
            var newMoon = rows[0];
            mouseClick(newMoon, newMoon.height + newMoon.spacing + 10, newMoon.height / 6);
            compare(panel.dateTime.getTime(), new Date(2026, 3, 17, 12, 41).getTime());
            verify(!timeLine.now);
            compare(timeLine.text, "04 / 17 / 2026 12:41");
            // An empty date does nothing.
            var quarter = rows[1];
            mouseClick(quarter, quarter.height + quarter.spacing + 10, quarter.height / 6);
            compare(panel.dateTime.getTime(), new Date(2026, 3, 17, 12, 41).getTime());
        }

        function test_keys_data() {
            return [
                { tag: "left", key: Qt.Key_Left, mods: Qt.NoModifier, end: [2026, 4, 0, 22, 30] },
                { tag: "right", key: Qt.Key_Right, mods: Qt.NoModifier, end: [2026, 4, 2, 22, 30] },
                { tag: "ctrl left", key: Qt.Key_Left, mods: Qt.ControlModifier, end: [2026, 4, 1, 21, 30] },
                { tag: "ctrl right", key: Qt.Key_Right, mods: Qt.ControlModifier, end: [2026, 4, 1, 23, 30] }
            ];
        }

        function test_keys(data) {
            var panel = makePanel();
            panel.dateTime = new Date(2026, 4, 1, 22, 30);
            panel.forceActiveFocus();
            keyClick(data.key, data.mods);
            var e = new Date(data.end[0], data.end[1], data.end[2], data.end[3], data.end[4]);
            compare(panel.dateTime.getTime(), e.getTime());
            keyClick(Qt.Key_Home);
            verify(findChild(panel, "timeLine").now);
        }
    }
}
