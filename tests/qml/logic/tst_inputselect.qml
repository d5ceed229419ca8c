// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtTest 1.1
import QtQuick.Window 2.3
import UI 1.0
import "../../../qml/controls"
import "../../../qml/js/util.js" as Util

// Stands in for the main window: the drop-down reaches its overlay functions by this id.
Item {
    id: window

    property int overlayOn: 0
    property var freeRect: null
    property var modalItem: null

    function setModalWindow(item, rect) {
        modalItem = item;
        freeRect = rect;
        overlayOn = 1;
    }
    function enableModalOverlay(value) {
        overlayOn = value ? 1 : 0;
    }

    width: 400
    height: 300

    InputSelect {
        id: list
        width: 200
        height: 27
    }

    InputSelect {
        id: dateSelect
        y: 40
        width: 210
        height: 27
        isDate: true
    }

    SignalSpy { id: selectedSpy; target: list; signalName: "optionSelected" }

    TestCase {
        name: "InputSelect"
        when: windowShown

        function init() {
            list.hide();
            dateSelect.hide();
            list.options = [];
            list.selectedIndex = -1;
            list.defaultIndex = 0;
            window.overlayOn = 0;
            selectedSpy.clear();
        }

        // Options arriving pull an out-of-range selection to the default; the field shows
        // the selected option.
        function test_optionsAndSelection_data() {
            return [
                { tag: "none selected", before: -1, def: 0, options: ["Any", "1", "2"], after: 0, text: "Any" },
                { tag: "default elsewhere", before: -1, def: 2, options: ["a", "b", "c"], after: 2, text: "c" },
                { tag: "kept in range", before: 1, def: 0, options: ["a", "b"], after: 1, text: "b" },
                { tag: "beyond the end", before: 7, def: 0, options: ["a", "b"], after: 0, text: "a" },
                { tag: "no options", before: 1, def: 0, options: [], after: -1, text: "" }
            ];
        }

        function test_optionsAndSelection(data) {
            list.options = ["x", "y", "z", "w", "v", "u", "t", "s"];
            list.selectedIndex = data.before;
            list.defaultIndex = data.def;
            list.inputText = "";
            list.options = data.options;
            compare(list.selectedIndex, data.after);
            if (data.after >= 0)
                compare(list.inputText, data.text);
        }

        // Every way the drop-down closes switches the overlay off: a row click, the overlay's
        // own press (hide), a second click on the field, the control disappearing.
        function test_overlayOffWhenHidden_data() {
            return [
                { tag: "row click" },
                { tag: "overlay hides it" },
                { tag: "second click on the field" },
                { tag: "control hidden" }
            ];
        }

        function test_overlayOffWhenHidden(data) {
            list.options = ["Any", "1", "2", "3"];
            var field = findChild(list, "field");
            mouseClick(field);
            verify(list.dropdownVisible);
            compare(window.overlayOn, 1);
            compare(window.modalItem, list);
            if (data.tag === "row click")
                list.selectOption(2);
            else if (data.tag === "overlay hides it")
                window.modalItem.hide();
            else if (data.tag === "second click on the field")
                mouseClick(field);
            else
                list.visible = false;
            tryCompare(list, "dropdownVisible", false);
            compare(window.overlayOn, 0);
            list.visible = true;
            if (data.tag === "row click") {
                compare(list.selectedIndex, 2);
                compare(list.inputText, "2");
                compare(selectedSpy.count, 1);
                compare(selectedSpy.signalArguments[0][0], 2);
            }
        }

        // Date mode: strict "MM/dd/yyyy"; anything else becomes the current time, shown back.
        function test_dateText_data() {
            return [
                { tag: "plain", text: "03/15/2024", y: 2024, m: 2, d: 15 },
                { tag: "blanks around slashes", text: " 3 / 5 / 2024 ", y: 2024, m: 2, d: 5 },
                { tag: "leap day", text: "02/29/2024", y: 2024, m: 1, d: 29 },
                { tag: "no such day", text: "02/30/2024", now: true },
                { tag: "day first", text: "15/03/2024", now: true },
                { tag: "words", text: "tomorrow", now: true },
                { tag: "two-digit year", text: "03/15/24", now: true },
                { tag: "empty", text: "", now: true }
            ];
        }

        function test_dateText(data) {
            dateSelect.inputDate = new Date(2001, 0, 2, 12, 0);
            dateSelect.inputText = data.text;
            var d = dateSelect.inputDate;
            if (data.now) {
                verify(Util.sameDay(d, new Date()));
            } else {
                compare(d.getFullYear(), data.y);
                compare(d.getMonth(), data.m);
                compare(d.getDate(), data.d);
            }
            compare(dateSelect.inputText, Util.formatDate(d));
        }

        // Typed text is taken on Return, which also closes the drop-down and the overlay.
        function test_typedDateTaken() {
            dateSelect.inputDate = new Date(2001, 0, 2, 12, 0);
            mouseClick(findChild(dateSelect, "field"));
            // Off screen every new window takes the focus (on X11 the pop-up never does):
            // typing belongs to the main window.
            dateSelect.Window.window.requestActivate();
            wait(50);
            var typed = "07/04/2030";
            keySequence("ctrl+a");
            for (var i = 0; i < typed.length; ++i)
                keyClick(typed[i] === "/" ? Qt.Key_Slash : typed[i]);
            compare(dateSelect.inputDate.getFullYear(), 2001);
            keyClick(Qt.Key_Return);
            compare(dateSelect.inputDate.getFullYear(), 2030);
            compare(dateSelect.inputDate.getMonth(), 6);
            compare(dateSelect.inputDate.getDate(), 4);
            verify(!dateSelect.dropdownVisible);
            compare(window.overlayOn, 0);

            // Return while the drop-down is open.
            dateSelect.show();
            compare(window.overlayOn, 1);
            var input = findChild(dateSelect, "input");
            input.text = "12/24/2031";
            input.accepted();
            verify(!dateSelect.dropdownVisible);
            compare(window.overlayOn, 0);
            compare(dateSelect.inputText, "12/24/2031");
        }

        // The date drop-down is as wide as its calendar even though the field is narrower.
        function test_dateDropdownWidth() {
            mouseClick(findChild(dateSelect, "field"));
            verify(dateSelect.dropdownVisible);
            verify(dateSelect.dropdownRect.width >= Math.floor(200 * UI.ppp + 2 * UI.ppp));
            verify(dateSelect.dropdownRect.width > findChild(dateSelect, "field").width);
            compare(window.freeRect.width, dateSelect.dropdownRect.width);
            dateSelect.hide();
            compare(window.overlayOn, 0);
        }

        // A day click sets the day, keeps the clock time and closes.
        function test_dayClick() {
            dateSelect.inputDate = new Date(2024, 2, 15, 9, 30);
            dateSelect.show();
            dateSelect.selectDate(new Date(2024, 2, 20, 12, 0));
            var d = dateSelect.inputDate;
            compare([d.getFullYear(), d.getMonth(), d.getDate(), d.getHours(), d.getMinutes()],
                    [2024, 2, 20, 9, 30]);
            compare(dateSelect.inputText, "03/20/2024");
            verify(!dateSelect.dropdownVisible);
            compare(window.overlayOn, 0);
        }
    }
}
