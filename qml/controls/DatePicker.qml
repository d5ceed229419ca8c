// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0
import "../js/colors.js" as Colors
import "../js/icons.js" as Icons
import "../js/util.js" as Util

// A small month calendar: a title with arrows and six weeks from Monday, no weekday header.
// Days are plain local dates, so the day clicked is the day shown in every zone.
Item {
    id: root

    property var selectedDate: new Date()
    // Any day of the month shown.
    property var shownMonth: Util.addMonths(new Date(), 0)
    readonly property var firstCell: {
        var first = Util.addMonths(shownMonth, 0);
        // Monday-based column of the 1st; a month starting on a Monday still gets a week
        // of the previous month, as the main grid does.
        var back = (first.getDay() + 6) % 7;
        return Util.addDays(first, -(back === 0 ? 7 : back));
    }

    signal clicked(var day)

    implicitWidth: 200 * UI.ppp
    implicitHeight: 150 * UI.ppp

    Item {
        id: bar
        width: parent.width
        height: 20 * UI.ppp

        Text {
            anchors.centerIn: parent
            font.pixelSize: 11 * UI.ppp
            color: Colors.Label.Grey
            text: Qt.locale().standaloneMonthName(root.shownMonth.getMonth())
                  + " " + root.shownMonth.getFullYear()
        }
        Repeater {
            model: [-1, 1]
            delegate: Item {
                objectName: modelData < 0 ? "previousMonth" : "nextMonth"
                x: modelData < 0 ? 0 : bar.width - width
                width: 24 * UI.ppp
                height: bar.height
                Icon {
                    anchors.centerIn: parent
                    icon: modelData < 0 ? Icons.FontAwesome.AngleLeft : Icons.FontAwesome.AngleRight
                    size: 14 * UI.ppp
                    iconColor: Colors.Label.Blue
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.shownMonth = Util.addMonths(root.shownMonth, modelData)
                    // A quick second click arrives as a double click: one more month.
                    onDoubleClicked: root.shownMonth = Util.addMonths(root.shownMonth, modelData)
                }
            }
        }
    }

    Grid {
        id: grid
        anchors.top: bar.bottom
        width: parent.width
        height: parent.height - bar.height
        columns: 7
        Repeater {
            id: days
            model: 42
            delegate: Rectangle {
                readonly property var day: Util.addDays(root.firstCell, index)
                readonly property bool inMonth: Util.sameMonth(day, root.shownMonth)
                objectName: "day" + index
                width: grid.width / 7
                height: grid.height / 6
                color: Util.sameDay(day, root.selectedDate) ? Colors.Background.LightSilver
                                                            : (inMonth ? "white" : Colors.Background.Lighter)
                Text {
                    anchors.centerIn: parent
                    font.pixelSize: 11 * UI.ppp
                    color: parent.inMonth ? "black" : Colors.Label.Grey
                    text: parent.day.getDate()
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.clicked(parent.day)
                }
            }
        }
    }
}
