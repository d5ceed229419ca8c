// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0
import "../controls"
import "../js/colors.js" as Colors
import "../js/icons.js" as Icons

// The month's name and year between two arrows that step one month back or forward; a
// click on the name goes back to the month of today.
Item {
    id: root

    property string title: ""

    readonly property Item previousArrow: arrows.count > 0 ? arrows.itemAt(0) : null
    readonly property Item nextArrow: arrows.count > 1 ? arrows.itemAt(1) : null

    // The arrows stay in place while the title changes width, so quick clicks on one arrow
    // all land on it: they sit beside the widest title of this locale.
    property real titleSpace: 0

    signal previous()
    signal next()
    signal today()

    function measureTitles() {
        var widest = 0;
        for (var m = 0; m < 12; ++m) {
            metrics.text = Qt.locale().standaloneMonthName(m) + " 8888";
            widest = Math.max(widest, metrics.advanceWidth);
        }
        titleSpace = widest;
    }

    implicitHeight: 40 * UI.ppp

    Component.onCompleted: measureTitles()

    TextMetrics {
        id: metrics
        font: title.font
        onFontChanged: Qt.callLater(root.measureTitles)
    }

    Text {
        id: title
        objectName: "title"
        anchors.centerIn: parent
        font.pixelSize: UI.fontSize(21 * UI.ppp)
        font.underline: todayMouse.containsMouse
        color: Colors.Label.Light
        text: root.title

        MouseArea {
            id: todayMouse
            objectName: "monthToday"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            cursorShape: Qt.PointingHandCursor
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Show the month of today")
            onClicked: root.today()
        }
    }

    Repeater {
        id: arrows
        model: [-1, 1]
        delegate: Item {
            objectName: modelData < 0 ? "monthBack" : "monthForward"
            width: 40 * UI.ppp
            height: 40 * UI.ppp
            anchors.verticalCenter: parent.verticalCenter
            x: root.width / 2 + modelData * (root.titleSpace / 2 + 30 * UI.ppp + arrow.width / 2)
               - width / 2

            function step() {
                if (modelData < 0)
                    root.previous();
                else
                    root.next();
            }

            Icon {
                id: arrow
                anchors.centerIn: parent
                icon: modelData < 0 ? Icons.FontAwesome.AngleLeft : Icons.FontAwesome.AngleRight
                size: 30 * UI.ppp
                iconColor: Colors.Label.Blue
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                cursorShape: Qt.PointingHandCursor
                onClicked: parent.step()
                // A quick second click arrives as a double click, which is one more step.
                onDoubleClicked: parent.step()
            }
        }
    }
}
