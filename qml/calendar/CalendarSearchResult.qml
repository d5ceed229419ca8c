// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0
import "../js/colors.js" as Colors
import "../js/lunar.js" as Lunar
import "calendar.js" as Cal

// One day found by the search: its date, the Moon's phase and lunar day, and its sign.
Rectangle {
    id: root

    property var date: new Date()
    property int lunarDay: 1
    property int zodiac: -1
    property real phase: 0
    property bool shown: false
    readonly property string phaseText: (Cal.isRising(phase) ? qsTr("Rising") : qsTr("Descending"))
                                        + ", " + Cal.phasePercent(phase) + "%. "
                                        + qsTr("Day %1").arg(lunarDay)

    signal clicked()

    height: shown ? 30 * UI.ppp : 0
    opacity: shown ? 1 : 0
    visible: height > 0
    radius: 6 * UI.ppp
    color: mouse.containsMouse ? "#F2F2F2" : "white"
    Behavior on height { NumberAnimation { duration: 300; easing.type: Easing.InOutSine } }
    Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutSine } }

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 8 * UI.ppp
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 11 * UI.ppp
        color: Colors.Label.Grey
        text: UI.formatDateTime(root.date, "yyyy, MMM, d")
    }
    Text {
        anchors.centerIn: parent
        font.pixelSize: 11 * UI.ppp
        color: Colors.Label.Blue
        text: root.phaseText
    }
    Text {
        anchors.right: parent.right
        anchors.rightMargin: 16 * UI.ppp
        anchors.verticalCenter: parent.verticalCenter
        font.family: "Quillaret, PT Sans, Open Sans, Helvetica"
        font.pixelSize: 11 * UI.ppp
        color: Colors.Label.Green
        text: Lunar.zodiac(root.zodiac) ? Lunar.zodiacIcon(root.zodiac) + " " + Lunar.zodiac(root.zodiac).day : ""
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: root.shown
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
