// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtTest 1.1
import Astro 1.0
import UI 1.0
import "../../../qml/panel"
import "../../../qml/js/lunar.js" as Lunar

Item {
    id: scene
    width: 294
    height: 560

    // The window's fonts, so the rows have the heights they have there.
    FontLoader { source: resourcePath + "fonts/fontawesome-webfont.ttf" }
    FontLoader { source: resourcePath + "fonts/pt-sans.ttf" }
    FontLoader { source: resourcePath + "fonts/quillaret.ttf" }

    Calculation {
        id: berlin
        body: "moon"
        observerVector: Qt.vector3d(13.405, 52.52, 0)
    }

    Component {
        id: controllerComponent
        PanelController {}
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

        // A panel on a controller of its own, computing with the engine when asked to.
        function makePanel(computing) {
            var controller = createTemporaryObject(controllerComponent, scene);
            verify(controller);
            controller.jumpTo(new Date(2026, 4, 1, 22, 30));
            if (computing)
                controller.calculation = berlin;
            var panel = createTemporaryObject(panelComponent, scene, { controller: controller });
            verify(panel);
            if (computing)
                tryVerify(function () { return panel.known; }, 20000);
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

        // Before the first record: no numbers, no sign, no dates.
        function test_emptyBeforeFirstRecord() {
            var panel = makePanel(false);
            verify(!panel.known);
            var shown = texts(panel, []).filter(function (t) { return t !== ""; });
            compare(shown, [], "texts shown: " + shown.join(" | "));
        }

        // The record's values as the panel shows them, and nothing busy once it is there.
        function test_showsRecord() {
            var panel = makePanel(true);
            var e = panel.entry;
            verify(!panel.busy);
            function shows(text) { return texts(panel, []).indexOf(text) >= 0; }
            // The values over the Moon fade in.
            tryVerify(function () { return shows(Math.round(e.illumination * 100) + "%"); }, 2000);
            verify(shows(Lunar.phaseName(e.phase)));
            verify(shows(qsTr("Rise: %1").arg(Qt.formatTime(e.nextRising, "hh:mm"))));
            // Once faded out, the spinner's timer stops: an idle window does not repaint.
            tryCompare(findChild(panel, "spinner"), "running", false);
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
            var panel = makePanel(false);
            var r = record(panel.dateTime, 0.3, data.zodiac);
            r.isVoC = data.voc;
            var text = panel.zodiacText(r);
            if (data.has.length === 0)
                compare(text, "");
            for (var i = 0; i < data.has.length; ++i)
                verify(text.indexOf(data.has[i]) >= 0, text);
            compare(text.indexOf("Void Course") >= 0, data.voc);
        }

        // A phase date moves the panel to that very instant and stops following the clock.
        function test_phaseDateClick() {
            var panel = makePanel(true);
            var timeLine = findChild(panel, "timeLine");
            panel.controller.now = true;
            tryVerify(function () { return panel.known && !panel.busy; }, 20000);
            var rows = [];
            (function collect(item) {
                if (item.hasOwnProperty("prevDate") && item.hasOwnProperty("nextDate"))
                    rows.push(item);
                for (var i = 0; i < item.children.length; ++i)
                    collect(item.children[i]);
            })(panel);
            compare(rows.length, 4);
            var newMoon = rows[0];
            var wanted = newMoon.prevDate;
            mouseClick(newMoon, newMoon.height + newMoon.spacing + 10, newMoon.height / 6);
            compare(panel.dateTime.getTime(), wanted.getTime());
            verify(!timeLine.now);
            compare(timeLine.text, Qt.formatDateTime(wanted, "MM / dd / yyyy hh:mm"));
        }

        // At the window's least height (520 points for the panel), the sign line
        // stays clear of the time line; the Moon gives up the height.
        function test_fitsLowWindow_data() {
            return [ { tag: "usual", height: 600 }, { tag: "least", height: 520 } ];
        }

        function test_fitsLowWindow(data) {
            var panel = makePanel(true);
            panel.height = data.height;
            var line = findChild(panel, "zodiacLine");
            var timeLine = findChild(panel, "timeLine");
            tryVerify(function () { return line.text !== ""; }, 5000, "no sign line");
            // The column places its rows when it next polishes.
            function clear() {
                return line.mapToItem(panel, 0, line.height).y + 4 <= timeLine.mapToItem(panel, 0, 0).y;
            }
            tryVerify(clear, 2000, "the sign line reaches the time line");
            verify(panel.primaryMoonSize.height <= 174 * UI.ppp);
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
            var panel = makePanel(false);
            panel.forceActiveFocus();
            keyClick(data.key, data.mods);
            var e = new Date(data.end[0], data.end[1], data.end[2], data.end[3], data.end[4]);
            compare(panel.dateTime.getTime(), e.getTime());
            keyClick(Qt.Key_Home);
            verify(findChild(panel, "timeLine").now);
        }
    }
}
