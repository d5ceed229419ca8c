// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0
import "../js/colors.js" as Colors
import "calendar.js" as Cal

// Six weeks of the shown month, one cell per row of the month grid model, Monday first. A
// cell shows its record (signs, lunar days, void-of-course period) only while the record is of
// its own day and from the newest computation; past the computed range only its day number.
Item {
    id: root

    // A MonthGrid, or anything with its roles.
    property var model: null
    property int selectedTab: 0
    readonly property int weeksPerMonth: 6
    readonly property int daysPerWeek: 7
    readonly property alias count: cells.count
    // Cells that show their record, for the month switch's timing.
    readonly property int shownCells: {
        var n = 0;
        for (var i = 0; i < cells.count; ++i) {
            var c = cells.itemAt(i);
            if (c && c.shows)
                ++n;
        }
        return n;
    }

    signal cellClicked(int row)

    function cell(row) {
        return cells.itemAt(row);
    }

    Repeater {
        id: cells
        model: root.model
        delegate: Rectangle {
            id: cellItem

            readonly property var day: model.day
            readonly property bool isSelected: model.selected
            readonly property bool inMonth: model.inMonth
            readonly property bool isToday: model.today
            readonly property bool shows: model.hasRecord && model.current
            readonly property int firstLunarDay: model.firstLunarDay
            readonly property int secondLunarDay: model.secondLunarDay
            readonly property int firstZodiac: model.firstZodiac
            readonly property int secondZodiac: model.secondZodiac
            readonly property var voidStart: model.voidStart
            readonly property var voidEnd: model.voidEnd
            readonly property int voidZodiac: model.voidZodiac
            readonly property alias hovered: mouse.containsMouse

            objectName: "calendarCell" + index
            x: (index % root.daysPerWeek) * root.width / root.daysPerWeek
            y: Math.floor(index / root.daysPerWeek) * root.height / root.weeksPerMonth
            width: root.width / root.daysPerWeek
            height: root.height / root.weeksPerMonth
            color: isSelected ? Colors.Background.LightSilver
                              : (inMonth ? "white" : Colors.Background.Lighter)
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
                objectName: "dayNumber"
                x: 5 * UI.ppp
                y: 3 * UI.ppp
                font.pixelSize: UI.fontSize(17 * UI.ppp)
                color: cellItem.isSelected ? "#885500" : "black"
                opacity: cellItem.inMonth ? 1.0 : 0.75
                text: model.dayNumber
            }

            Item {
                objectName: "data"
                anchors.fill: parent
                opacity: !cellItem.shows ? 0 : (cellItem.inMonth ? 1.0 : 0.75)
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
                        text: cellItem.shows ? Cal.zodiacText(cellItem.firstZodiac, cellItem.secondZodiac) : ""
                    }
                    Text {
                        objectName: "lunarDays"
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 5 * UI.ppp
                        font.pixelSize: cellItem.height < 50 * UI.ppp ? UI.fontSize(14 * UI.ppp)
                                                                      : UI.fontSize(16 * UI.ppp)
                        color: Colors.Label.Blue
                        text: cellItem.shows ? Cal.lunarDayText(cellItem.firstLunarDay, cellItem.secondLunarDay) : ""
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
                onClicked: root.cellClicked(index)
            }
        }
    }
}
