// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtTest 1.1
import "../../../qml/controls"

Item {
    width: 600
    height: 100

    TabSwitcher {
        id: tabs
    }

    SignalSpy { id: clickSpy; target: tabs; signalName: "clicked" }

    TestCase {
        name: "TabSwitcher"
        when: windowShown

        function init() {
            tabs.names = [];
            tabs.selectedIndex = -1;
            clickSpy.clear();
        }

        // Names arriving pull an out-of-range selection in; an empty list clears it.
        function test_selectionFollowsNames_data() {
            return [
                { tag: "none selected", before: -1, names: ["A", "B"], after: 0 },
                { tag: "in range kept", before: 1, names: ["A", "B", "C"], after: 1 },
                { tag: "beyond the end", before: 5, names: ["A", "B"], after: 0 },
                { tag: "empty list", before: 1, names: [], after: -1 }
            ];
        }

        function test_selectionFollowsNames(data) {
            tabs.names = ["x", "y", "z", "w", "v", "u"];
            tabs.selectedIndex = data.before;
            tabs.names = data.names;
            compare(tabs.selectedIndex, data.after);
        }

        function test_clickSelects() {
            tabs.names = ["Daily", "Void Course"];
            waitForRendering(tabs);
            // The second caption starts after the first caption's width and two spacings.
            mouseClick(tabs, tabs.width - tabs.spacing - 5, 10);
            compare(tabs.selectedIndex, 1);
            compare(clickSpy.count, 1);
            compare(clickSpy.signalArguments[0][0], 1);
        }
    }
}
