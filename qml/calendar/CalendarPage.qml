// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0
import "../controls"
import "../js/colors.js" as Colors
import "../js/icons.js" as Icons
import "calendar.js" as Cal
import Astro 1.0

// The month grid with its "Daily" and "Void Course" views, the month switcher, and below
// the grid the search for days with a wanted lunar day and sign.
FocusScope {
    id: root

    // The calendar model (astro::CalendarModel): the month, the selected day, the records.
    property var model: null
    property alias searchModel: form.model
    property int selectedTab: 0
    readonly property alias grid: grid
    readonly property alias view: view
    readonly property alias form: form
    readonly property real itemHeight: 30 * UI.ppp
    // Month switch timing for the benchmark, through the report seam.
    property real switchStarted: 0
    property real gridMs: -1
    // The list's column and the padding above it.
    readonly property real listHeight: 15 * UI.ppp + resultRows.count * (itemHeight + 5 * UI.ppp) + 15 * UI.ppp

    signal dateTimeSelected(date value)

    function clearResults() {
        found.clear();
    }

    function runSearch(data) {
        clearResults();
        if (!searchModel || data.results <= 0)
            return;
        UI.testReport("search", { state: "searching", from: Cal.isoDay(data.from),
                          lunarDay: data.lunarDay, zodiac: data.zodiac, results: data.results });
        searchModel.search(data.from, data.lunarDay, data.zodiac, data.results);
    }

    // Newest first: a slot that found nothing in time is not listed.
    function takeResult(entry, timeout) {
        if (timeout || !entry || !entry.time || isNaN(entry.time.getTime()))
            return;
        found.insert(0, { time: entry.time.getTime(), lunarDay: entry.lunarDay,
                          zodiac: entry.zodiac, phase: entry.phase });
    }

    function cellClicked(row) {
        var c = view.cell(row);
        // On the void tab a day with a period sends the lunar panel to the period's start.
        if (selectedTab === 1 && c && c.shows && c.voidZodiac >= 0)
            dateTimeSelected(c.voidStart);
        else
            grid.select(row);
    }

    // Newest first, as listed.
    function resultList() {
        var list = [];
        for (var i = 0; i < resultRows.count; ++i) {
            var s = resultRows.itemAt(i);
            list.push({ date: Cal.isoDay(s.date), lunarDay: s.lunarDay, zodiac: s.zodiac,
                        phase: s.phase, text: s.phaseText });
        }
        return list;
    }

    function reportResults() {
        UI.testReport("search", { state: "done", results: resultList() });
    }

    // What the grid shows, for the window walks.
    function reportCalendar() {
        var cells = [];
        var selected = "";
        var today = "";
        for (var i = 0; i < view.weeksPerMonth * view.daysPerWeek; ++i) {
            var c = view.cell(i);
            var row = { day: Cal.isoDay(c.day), inMonth: c.inMonth, current: c.shows };
            if (c.isSelected)
                selected = row.day;
            if (c.isToday)
                today = row.day;
            if (c.shows) {
                row.lunarDays = Cal.lunarDayText(c.firstLunarDay, c.secondLunarDay);
                row.zodiacs = c.firstZodiac === c.secondZodiac ? [c.firstZodiac]
                                                               : [c.firstZodiac, c.secondZodiac];
                row.voidZodiac = c.voidZodiac;
                if (c.voidZodiac >= 0) {
                    row.voidStart = Cal.isoMinute(c.voidStart);
                    row.voidEnd = Cal.isoMinute(c.voidEnd);
                }
            }
            cells.push(row);
        }
        UI.testReport("calendar", {
            month: Cal.isoDay(grid.month).substring(0, 7),
            title: grid.title,
            tab: selectedTab,
            selected: selected,
            today: today,
            complete: grid.complete,
            // The lunar panel's time, which a day click moves (the main window's coupling).
            panel: (typeof moonPanel !== "undefined" && moonPanel && moonPanel.dateTime)
                   ? Cal.isoMinute(new Date(moonPanel.dateTime)) : "",
            cells: cells
        });
    }

    // Centre of item (or of the given part of it) in window points.
    function pointOf(item, px, py) {
        if (!item)
            return null;
        var p = item.mapToItem(null, px === undefined ? item.width / 2 : px,
                               py === undefined ? item.height / 2 : py);
        return { x: Math.round(p.x / UI.ppp * 10) / 10, y: Math.round(p.y / UI.ppp * 10) / 10 };
    }

    function captions(item, list) {
        for (var i = 0; i < item.children.length; ++i) {
            var c = item.children[i];
            if (c.captionWidth !== undefined)
                list.push(pointOf(c));
            else
                captions(c, list);
        }
        return list;
    }

    // Where the walks click, in window points.
    function reportLayout() {
        var cellPoints = [];
        for (var i = 0; i < view.weeksPerMonth * view.daysPerWeek; ++i)
            cellPoints.push(pointOf(view.cell(i)));
        var fields = {};
        var selects = { moonDay: form.moonDay, sign: form.sign, from: form.from, results: form.results };
        for (var name in selects) {
            var s = selects[name];
            fields[name] = pointOf(s, s.width * (1 - s.buttonWidth / 200), s.height / 2);
        }
        UI.testReport("calendarLayout", {
            tabs: captions(tabs, []),
            previous: pointOf(switcher.previousArrow),
            next: pointOf(switcher.nextArrow),
            cells: cellPoints,
            fields: fields,
            itemHeight: form.moonDay.dropdownItemHeight / UI.ppp,
            searchButton: pointOf(form.button),
            clear: pointOf(clearIcon),
            results: pointOf(results),
            exportButton: pointOf(exportButton)
        });
    }

    function reportDropdown(name, select) {
        var r = select.dropdownRect;
        UI.testReport("dropdown", { name: name, visible: select.dropdownVisible,
                          x: (r.x - UI.x) / UI.ppp, y: (r.y - UI.y) / UI.ppp,
                          width: r.width / UI.ppp, height: r.height / UI.ppp });
    }

    onVisibleChanged: {
        if (visible)
            forceActiveFocus();
    }
    onSelectedTabChanged: reportCalendar()

    Component.onCompleted: {
        if (model)
            model.refresh();
        forceActiveFocus();
        reportLayout();
    }
    onWidthChanged: layoutTimer.restart()
    onHeightChanged: layoutTimer.restart()

    Timer {
        id: layoutTimer
        interval: 300
        onTriggered: root.reportLayout()
    }

    Connections {
        target: form.moonDay
        function onDropdownVisibleChanged() { root.reportDropdown("moonDay", form.moonDay); }
    }
    Connections {
        target: form.sign
        function onDropdownVisibleChanged() { root.reportDropdown("sign", form.sign); }
    }
    Connections {
        target: form.from
        function onDropdownVisibleChanged() { root.reportDropdown("from", form.from); }
    }
    Connections {
        target: form.results
        function onDropdownVisibleChanged() { root.reportDropdown("results", form.results); }
    }

    // Month keys work wherever the keyboard focus is while the page shows.
    Shortcut {
        sequence: StandardKey.MoveToPreviousPage
        enabled: root.visible
        onActivated: grid.previous()
    }
    Shortcut {
        sequence: StandardKey.MoveToNextPage
        enabled: root.visible
        onActivated: grid.next()
    }

    MonthGrid {
        id: grid
        objectName: "monthGrid"
        calendar: root.model
        onMonthChanged: {
            root.switchStarted = Date.now();
            root.gridMs = -1;
        }
        onCompleteChanged: {
            if (!complete)
                return;
            root.reportCalendar();
            if (root.switchStarted > 0) {
                UI.testReport("calendarTiming", { month: Cal.isoDay(grid.month).substring(0, 7),
                                  gridMs: root.gridMs, voidMs: Date.now() - root.switchStarted });
                root.switchStarted = 0;
            }
        }
    }

    Connections {
        target: root.model
        ignoreUnknownSignals: true
        // Once the grid and the panel have taken the new day too.
        function onSelectedDateChanged() { Qt.callLater(root.reportCalendar); }
    }

    Connections {
        target: view
        function onShownCellsChanged() {
            if (view.shownCells === view.count && root.switchStarted > 0 && root.gridMs < 0)
                root.gridMs = Date.now() - root.switchStarted;
        }
    }

    Connections {
        target: root.searchModel
        ignoreUnknownSignals: true
        function onSearchResult(entry, timeout) { root.takeResult(entry, timeout); }
        function onBusyChanged() {
            if (!root.searchModel.busy)
                root.reportResults();
        }
    }

    Rectangle {
        id: header
        width: parent.width
        height: 60 * UI.ppp
        color: "white"

        TabSwitcher {
            id: tabs
            objectName: "calendarTabs"
            x: 35 * UI.ppp
            anchors.verticalCenter: parent.verticalCenter
            width: root.width / 2
            spacing: 40 * UI.ppp
            names: [qsTr("Daily"), qsTr("Void Course")]
            selectedIndex: 0
            onSelectedIndexChanged: root.selectedTab = selectedIndex
        }

        CalendarMonthSwitcher {
            id: switcher
            objectName: "monthSwitcher"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 340 * UI.ppp
            title: grid.title
            onPrevious: grid.previous()
            onNext: grid.next()
            onToday: grid.today()
        }

        // Beside the month switcher, in the room right of its forward arrow (the tabs fill the
        // header's left half at the smallest window): the shown month, or a chosen range, into
        // the user's own calendar program.
        Item {
            id: exportButton
            objectName: "exportButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 44 * UI.ppp
            height: 50 * UI.ppp
            opacity: exportMouse.containsMouse ? 0.75 : 1.0

            Column {
                anchors.centerIn: parent
                spacing: 2 * UI.ppp
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    icon: "\uf271" // calendar with a plus
                    size: 20 * UI.ppp
                    iconColor: Colors.Label.Blue
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Export\u2026")
                    font.family: "Arial"
                    font.pixelSize: UI.fontSize(11 * UI.ppp)
                    color: Colors.Label.Blue
                    renderType: Text.NativeRendering
                }
            }
            MouseArea {
                id: exportMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: exportDialog.open()
            }
        }
    }

    CalendarView {
        id: view
        objectName: "calendarGrid"
        anchors.top: header.bottom
        anchors.topMargin: 20 * UI.ppp
        width: parent.width
        height: root.height - header.height - 210 * UI.ppp
        model: grid
        selectedTab: root.selectedTab
        onCellClicked: root.cellClicked(row)
    }

    // Below the grid: the form at the left, the results at the right.
    Item {
        id: bottomArea
        anchors.top: view.bottom
        anchors.topMargin: 15 * UI.ppp
        anchors.left: parent.left
        anchors.leftMargin: 15 * UI.ppp
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        CalendarSearchForm {
            id: form
            objectName: "searchForm"
            onSearch: root.runSearch(data)
        }

        Icon {
            id: clearIcon
            objectName: "clearResults"
            x: results.x + resultColumn.x - 18 * UI.ppp - width / 2
            y: results.y + resultColumn.y - 2 * UI.ppp
            visible: resultRows.count > 0
            icon: Icons.FontAwesome.Times
            size: 18 * UI.ppp
            iconColor: Colors.Label.Grey
            MouseArea {
                anchors.fill: parent
                anchors.margins: -4 * UI.ppp
                cursorShape: Qt.PointingHandCursor
                onClicked: root.clearResults()
            }
        }

        // The list reaches up to the grid's bottom edge and no further: reaching over the
        // grid would eat the clicks meant for its last row.
        ScrollableItem {
            id: results
            objectName: "resultList"
            anchors.top: parent.top
            anchors.topMargin: -bottomArea.anchors.topMargin
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            // Room for the bar while the list is longer than the area (the view's own flag
            // would depend on this width).
            width: 340 * UI.ppp + 15 * UI.ppp + (root.listHeight > bottomArea.height + 15 * UI.ppp ? thickness : 0)

            Item {
                id: resultContent
                width: resultColumn.width
                height: root.listHeight
                Column {
                    id: resultColumn
                    y: 15 * UI.ppp
                    width: 340 * UI.ppp
                    spacing: 5 * UI.ppp
                    Repeater {
                        id: resultRows
                        model: ListModel { id: found }
                        delegate: CalendarSearchResult {
                            objectName: "searchResult" + index
                            width: resultColumn.width
                            date: new Date(model.time)
                            lunarDay: model.lunarDay
                            zodiac: model.zodiac
                            phase: model.phase
                            // Grows into place as it arrives.
                            Component.onCompleted: shown = true
                            onClicked: {
                                if (root.model)
                                    root.model.selectedDate = date;
                            }
                        }
                    }
                }
            }
        }
    }

    ExportDialog {
        id: exportDialog
        anchors.fill: parent
        z: 10
        calculation: root.model ? root.model.calculation : null
        month: grid.month
    }
}
