// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0
import "../js/colors.js" as Colors
import "../js/util.js" as Util
import "calendar.js" as Cal

// Six weeks of the active month, Monday first. Day numbers follow the active month at once;
// each cell's data (signs, lunar days, void-of-course period) shows only once the entry of
// the newest computation for that very day has arrived, so a cell never shows another
// month's data while a new month is computed.
Item {
    id: root

    property var model: null
    property int selectedTab: 0
    readonly property int weeksPerMonth: Cal.weeksPerMonth
    readonly property int daysPerWeek: Cal.daysPerWeek
    // The model's days as local dates at noon.
    readonly property var activeMonth: model ? Cal.modelDay(model.activeMonth) : Util.addMonths(new Date(), 0)
    readonly property var selectedDate: model ? Cal.modelDay(model.selectedDate) : new Date(NaN)
    readonly property var entriesVersion: model ? model.entriesVersion : 0
    property var today: Util.dayAtNoon(new Date())
    // Cells whose data belong to the newest computation, and whether all of them do.
    readonly property int currentCells: {
        var n = 0;
        for (var i = 0; i < cells.count; ++i) {
            var c = cells.itemAt(i);
            if (c && c.current)
                ++n;
        }
        return n;
    }

    signal dateTimeSelected(date value)

    function cell(index) {
        return cells.itemAt(index);
    }

    function applyEntry(index, entry) {
        var c = cells.itemAt(index);
        if (!c || !entry || !entry.first || !entry.second)
            return;
        c.apply(entry);
    }

    function selectCell(index) {
        var c = cells.itemAt(index);
        if (!c || !model)
            return;
        // Taken first: selecting a day of another month moves the grid under the cell.
        var day = c.date;
        if (selectedTab === 1 && c.current && c.voidZodiac >= 0)
            dateTimeSelected(c.voidStart);
        else
            model.selectedDate = Util.dayAtNoon(day);
        model.activeMonth = Util.addMonths(day, 0);
    }

    Connections {
        target: root.model
        ignoreUnknownSignals: true
        function onEntryChanged(index, entry) { root.applyEntry(index, entry); }
        function onSelectedDateChanged() {
            // The grid follows the selected day to its month.
            var d = root.selectedDate;
            if (!isNaN(d.getTime()) && !Util.sameMonth(d, root.activeMonth))
                root.model.activeMonth = Util.addMonths(d, 0);
        }
    }

    // Today's mark moves on at midnight.
    Timer {
        interval: 60000
        repeat: true
        running: true
        onTriggered: {
            var now = new Date();
            if (!Util.sameDay(now, root.today))
                root.today = Util.dayAtNoon(now);
        }
    }

    Repeater {
        id: cells
        model: Cal.cellCount
        delegate: Rectangle {
            id: cellItem

            readonly property int dayIndex: index
            readonly property var date: Cal.cellDay(root.activeMonth, index)
            readonly property bool isSelected: Util.sameDay(date, root.selectedDate)
            readonly property bool isMonthVisible: Util.sameMonth(date, root.activeMonth)
            readonly property bool isToday: Util.sameDay(date, root.today)
            property bool loaded: false
            property var version: -1
            property var dataDay: new Date(NaN)
            property int firstLunarDay: 1
            property int secondLunarDay: 1
            property int firstZodiac: 1
            property int secondZodiac: 1
            property var voidStart: new Date()
            property var voidEnd: new Date()
            property int voidZodiac: -1
            // The data are the newest computation's and for this cell's day (a day that
            // has no 00:00 at all gives no time; then the version alone decides).
            readonly property bool current: loaded && version === root.entriesVersion
                                            && (isNaN(dataDay.getTime()) || Util.sameDay(dataDay, date))
            readonly property alias hovered: mouse.containsMouse

            function apply(entry) {
                var f = entry.first;
                var s = entry.second;
                version = entry.version;
                dataDay = new Date(f.time);
                firstLunarDay = f.lunarDay;
                secondLunarDay = s.lunarDay;
                firstZodiac = f.zodiac;
                secondZodiac = s.zodiac;
                voidZodiac = f.voidZodiac;
                if (voidZodiac >= 0) {
                    voidStart = new Date(f.voidStart);
                    voidEnd = new Date(f.voidEnd);
                }
                loaded = true;
            }

            objectName: "cell" + index
            x: (index % root.daysPerWeek) * root.width / root.daysPerWeek
            y: Math.floor(index / root.daysPerWeek) * root.height / root.weeksPerMonth
            width: root.width / root.daysPerWeek
            height: root.height / root.weeksPerMonth
            color: isSelected ? Colors.Background.LightSilver
                              : (isMonthVisible ? "white" : Colors.Background.Lighter)
            border.width: 1 * UI.ppp
            border.color: Colors.Background.Light

            Rectangle {
                anchors.fill: parent
                color: Colors.Background.LightSilver
                opacity: cellItem.hovered && !cellItem.isSelected ? 0.4 : 0
                Behavior on opacity { NumberAnimation { duration: 100; easing.type: Easing.InOutSine } }
            }

            // Today, at a glance.
            Rectangle {
                anchors.fill: parent
                anchors.margins: 1 * UI.ppp
                color: "transparent"
                border.width: 1.5 * UI.ppp
                border.color: Colors.Label.Blue
                visible: cellItem.isToday
            }

            Text {
                x: 5 * UI.ppp
                y: 3 * UI.ppp
                font.pixelSize: UI.fontSize(17 * UI.ppp)
                color: cellItem.isSelected ? "#885500" : "black"
                opacity: cellItem.isMonthVisible ? 1.0 : 0.75
                text: cellItem.date.getDate()
            }

            Item {
                id: dataLayer
                objectName: "data"
                anchors.fill: parent
                opacity: !cellItem.current ? 0 : (cellItem.isMonthVisible ? 1.0 : 0.75)
                Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutSine } }

                Item {
                    objectName: "daily"
                    anchors.fill: parent
                    opacity: root.selectedTab === 0 ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutSine } }

                    Text {
                        objectName: "zodiacs"
                        anchors.right: parent.right
                        anchors.rightMargin: 3 * UI.ppp
                        y: 6 * UI.ppp
                        font.family: "Quillaret"
                        font.pixelSize: UI.fontSize(16 * UI.ppp)
                        font.letterSpacing: 2
                        color: Colors.Label.Green
                        text: Cal.zodiacText(cellItem.firstZodiac, cellItem.secondZodiac)
                    }
                    Text {
                        objectName: "lunarDays"
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 5 * UI.ppp
                        font.pixelSize: cellItem.height < 50 * UI.ppp ? UI.fontSize(14 * UI.ppp)
                                                                      : UI.fontSize(16 * UI.ppp)
                        color: Colors.Label.Blue
                        text: Cal.lunarDayText(cellItem.firstLunarDay, cellItem.secondLunarDay)
                    }
                }

                Item {
                    objectName: "void"
                    anchors.fill: parent
                    opacity: root.selectedTab === 1 && cellItem.voidZodiac >= 0 ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutSine } }

                    Text {
                        objectName: "voidZodiac"
                        anchors.right: parent.right
                        anchors.rightMargin: 3 * UI.ppp
                        y: 6 * UI.ppp
                        font.family: "Quillaret"
                        font.pixelSize: UI.fontSize(16 * UI.ppp)
                        font.letterSpacing: 2
                        color: Colors.Label.Green
                        text: Cal.zodiacText(cellItem.voidZodiac, cellItem.voidZodiac)
                    }
                    Text {
                        objectName: "voidTimes"
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 5 * UI.ppp
                        font.pixelSize: cellItem.width < 94 * UI.ppp ? 12 * UI.ppp : 14 * UI.ppp
                        color: Colors.Label.Blue
                        text: Cal.voidText(cellItem.voidStart, cellItem.voidEnd, cellItem.voidZodiac)
                    }
                }
            }

            MouseArea {
                id: mouse
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton
                cursorShape: Qt.PointingHandCursor
                onClicked: root.selectCell(cellItem.dayIndex)
            }
        }
    }
}
