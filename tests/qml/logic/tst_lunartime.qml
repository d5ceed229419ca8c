// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtTest 1.1
import Astro 1.0
import "../../../qml/panel"
import "../../../qml/js/util.js" as Util

Item {
    id: scene
    width: 300
    height: 100

    PanelController { id: controller }

    Item { id: sink; focus: true }

    LunarTime {
        id: timeLine
        width: 280
        controller: controller
        focusTarget: sink
    }

    SignalSpy { id: moves; target: controller; signalName: "dateTimeChanged" }

    TestCase {
        name: "LunarTime"
        when: windowShown

        function child(name) {
            return findChild(timeLine, name);
        }

        function showFixed(y, m, d, h, min) {
            controller.jumpTo(new Date(y, m, d, h, min));
            moves.clear();
        }

        function fields(t) {
            return [t.getFullYear(), t.getMonth(), t.getDate(), t.getHours(), t.getMinutes()];
        }

        function typeText(text) {
            var input = child("timeInput");
            input.forceActiveFocus();
            input.selectAll();
            input.remove(0, input.text.length);
            input.insert(0, text);
            keyClick(Qt.Key_Return);
        }

        // The switch follows the controller both ways.
        function test_nowSwitchClick() {
            showFixed(2026, 4, 1, 10, 30);
            compare(timeLine.text, "05 / 01 / 2026 10:30");
            var strip = child("nowSwitch");
            mouseClick(strip, strip.width - 2, strip.height / 2);
            verify(controller.now);
            verify(timeLine.now);
            var t = controller.dateTime;
            verify(Math.abs(t.getTime() - Date.now()) <= 60000);
            compare(timeLine.text, Qt.formatDateTime(t, "MM / dd / yyyy hh:mm"));
            mouseClick(strip, strip.width - 2, strip.height / 2);
            verify(!controller.now);
        }

        // Calendar days: the clock time stays across the change to summer time (8 March
        // 2026 in New York, 29 March in Berlin) and at the end of a year.
        function test_arrows_data() {
            return [
                { tag: "forward", start: [2026, 4, 1, 10, 30], arrow: "dayForward", end: [2026, 4, 2, 10, 30] },
                { tag: "back", start: [2026, 4, 1, 10, 30], arrow: "dayBack", end: [2026, 3, 30, 10, 30] },
                { tag: "into summer time", start: [2026, 2, 7, 23, 15], arrow: "dayForward", end: [2026, 2, 8, 23, 15] },
                { tag: "into summer time, Berlin", start: [2026, 2, 28, 12, 30], arrow: "dayForward", end: [2026, 2, 29, 12, 30] },
                { tag: "out of summer time, Berlin", start: [2026, 9, 25, 12, 30], arrow: "dayBack", end: [2026, 9, 24, 12, 30] },
                { tag: "new year", start: [2026, 11, 31, 0, 5], arrow: "dayForward", end: [2027, 0, 1, 0, 5] }
            ];
        }

        function test_arrows(data) {
            controller.now = true;
            var s = data.start;
            showFixed(s[0], s[1], s[2], s[3], s[4]);
            var arrow = child(data.arrow);
            mouseClick(arrow, arrow.width / 2, arrow.height / 2);
            verify(!timeLine.now);
            compare(moves.count, 1);
            compare(fields(controller.dateTime), data.end);
            compare(timeLine.text, controller.text);
        }

        // Only the shown format is read; anything else leaves the shown time as it was.
        function test_typing_data() {
            return [
                { tag: "shown format", text: "05 / 02 / 2026 08:15", taken: [2026, 4, 2, 8, 15] },
                { tag: "without blanks", text: "05/02/2026 08:15", taken: [2026, 4, 2, 8, 15] },
                { tag: "not a date", text: "soon", taken: null },
                { tag: "engine guess", text: "2026-05-02 08:15", taken: null },
                { tag: "month names", text: "May 2, 2026 08:15", taken: null },
                { tag: "no time", text: "05/02/2026", taken: null },
                { tag: "no such day", text: "02/30/2026 10:00", taken: null },
                { tag: "last year computed", text: "12/31/3000 23:59", taken: [3000, 11, 31, 23, 59] },
                { tag: "beyond the computations", text: "01/01/3001 00:00", taken: null },
                { tag: "empty", text: "", taken: null }
            ];
        }

        function test_typing(data) {
            showFixed(2026, 4, 1, 10, 30);
            controller.now = true;
            // Now was switched off at focus, so refused text keeps the minute Now had set.
            var before = controller.dateTime;
            verify(Math.abs(before.getTime() - Date.now()) <= 60000);
            typeText(data.text);
            verify(!timeLine.now);
            compare(fields(controller.dateTime), data.taken || fields(before));
            compare(timeLine.text, controller.text);
            compare(child("timeHint").text !== "", data.taken === null);
            // Editing ends with the focus out of the field.
            verify(sink.activeFocus);
        }

        // The same text typed again after an arrow step is taken again.
        function test_retypeAfterStep() {
            showFixed(2026, 4, 1, 10, 30);
            typeText("06/10/2026 09:00");
            compare(controller.dateTime.getTime(), new Date(2026, 5, 10, 9, 0).getTime());
            mouseClick(child("dayForward"), 5, 5);
            compare(controller.dateTime.getDate(), 11);
            typeText("06/10/2026 09:00");
            compare(controller.dateTime.getTime(), new Date(2026, 5, 10, 9, 0).getTime());
        }

        function test_escapeRestores() {
            showFixed(2026, 4, 1, 10, 30);
            var input = child("timeInput");
            input.forceActiveFocus();
            input.text = "01/01/2000 00:00";
            keyClick(Qt.Key_Escape);
            compare(timeLine.text, "05 / 01 / 2026 10:30");
            compare(controller.dateTime.getTime(), new Date(2026, 4, 1, 10, 30).getTime());
            compare(moves.count, 0);
            verify(sink.activeFocus);
        }
    }
}
