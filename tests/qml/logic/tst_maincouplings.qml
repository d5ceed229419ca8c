// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtTest 1.1
import Astro 1.0
import "../../../qml"
import UI 1.0
import "../../../qml/js/util.js" as Util

// The couplings between the lunar panel and the calendar in the real main window. Runs in
// zones west and east of UTC, where a day carried as midnight UTC would read wrong.
Item {
    id: scene
    width: 1018
    height: 600

    Component {
        id: mainComponent
        Main { width: scene.width; height: scene.height }
    }

    SignalSpy { id: selectedSpy; signalName: "selectedDateChanged" }
    SignalSpy { id: monthSpy; signalName: "activeMonthChanged" }

    TestCase {
        name: "MainCouplings"
        when: windowShown

        property var main: null
        property var panel: null
        property var model: null

        function day(d) {
            return [d.getFullYear(), d.getMonth(), d.getDate()];
        }

        function init() {
            main = createTemporaryObject(mainComponent, scene);
            verify(main);
            panel = findChild(main, "moonPanel");
            model = Session.calendar;
            verify(panel);
            verify(model);
            selectedSpy.target = model;
            monthSpy.target = model;
        }

        // "Now" writes a new minute every minute; only a new day may move the calendar,
        // so a user browsing another month stays there.
        function test_minuteKeepsBrowsedMonth() {
            panel.jumpTo(new Date(2026, 4, 1, 10, 0));
            compare(day(model.selectedDate), [2026, 4, 1]);
            compare(day(model.activeMonth).slice(0, 2), [2026, 4]);
            model.activeMonth = Util.dayAtNoon(new Date(2026, 7, 1));
            selectedSpy.clear();
            monthSpy.clear();
            panel.jumpTo(new Date(2026, 4, 1, 10, 1));
            panel.jumpTo(new Date(2026, 4, 1, 23, 59));
            compare(day(model.activeMonth).slice(0, 2), [2026, 7]);
            compare(selectedSpy.count, 0);
            compare(monthSpy.count, 0);
            panel.jumpTo(new Date(2026, 4, 2, 0, 0));
            compare(day(model.selectedDate), [2026, 4, 2]);
            compare(day(model.activeMonth).slice(0, 2), [2026, 4]);
        }

        // A day chosen in the calendar reads as that day here, moves the panel there at its
        // clock time, and each copy is written once (no loop stepping the months).
        function test_calendarDayMovesPanel_data() {
            return [
                { tag: "mid-year, late evening", day: [2026, 5, 15], clock: [22, 45] },
                { tag: "first of the month, early", day: [2026, 4, 1], clock: [0, 5] },
                { tag: "new year's eve", day: [2026, 11, 31], clock: [23, 59] },
                { tag: "summer time starts (US)", day: [2026, 2, 8], clock: [2, 30] }
            ];
        }

        function test_calendarDayMovesPanel(data) {
            panel.jumpTo(new Date(2026, 0, 10, data.clock[0], data.clock[1]));
            selectedSpy.clear();
            monthSpy.clear();
            model.selectedDate = Util.dayAtNoon(new Date(data.day[0], data.day[1], data.day[2]));
            compare(day(model.selectedDate), data.day);
            var t = panel.dateTime;
            compare(day(t), data.day);
            // 02:30 does not exist on that day in New York: the panel shows 03:30 there.
            var skipped = new Date(data.day[0], data.day[1], data.day[2], data.clock[0], data.clock[1]).getHours() !== data.clock[0];
            compare([t.getHours(), t.getMinutes()], [data.clock[0] + (skipped ? 1 : 0), data.clock[1]]);
            compare(selectedSpy.count, 1);
            compare(day(model.activeMonth).slice(0, 2), data.day.slice(0, 2));
            verify(monthSpy.count <= 1);
        }
    
        // A drop-down reaching past the window's right and bottom edges: no strip is
        // negative, a press beside it closes it and reaches nothing below.
        function test_modalOverlay() {
            var hidden = 0;
            var popup = { hide: function () { ++hidden; } };
            var left = findChild(main, "overlayLeft");
            var top = findChild(main, "overlayTop");
            var right = findChild(main, "overlayRight");
            var bottom = findChild(main, "overlayBottom");
            main.setModalWindow(popup, Qt.rect(UI.x + 900, UI.y + 500, 300, 300));
            compare([left.width, top.height, right.width, bottom.height], [900, 500, 0, 0]);
            verify(left.enabled && top.enabled && right.enabled && bottom.enabled);
            var before = panel.dateTime.getTime();
            // The panel's right arrow lies under the left strip.
            mouseClick(main, 300, 553);
            compare(hidden, 1);
            compare(panel.dateTime.getTime(), before);
            compare([left.width, top.height, right.width, bottom.height], [0, 0, 0, 0]);
            verify(!left.enabled && !top.enabled);
        }
    }
}
