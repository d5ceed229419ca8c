// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0
import "../controls"
import "../js/colors.js" as Colors
import "../js/icons.js" as Icons
import "../js/util.js" as Util

// The month's name and year between two arrows that step one month back or forward.
Item {
    id: root

    // Any day of the month shown, as a local date.
    property var selectedDate: Util.addMonths(new Date(), 0)

    readonly property Item previousArrow: arrows.count > 0 ? arrows.itemAt(0) : null
    readonly property Item nextArrow: arrows.count > 1 ? arrows.itemAt(1) : null

    // The arrows stay in place while the title changes width, so quick clicks on one
    // arrow all land on it: they sit beside the widest title of this locale.
    // The arrows stay in place while the title changes width, so quick clicks on one arrow
    // all land on it: they sit beside the widest title of this locale.
    property real titleSpace: 0

    function measureTitles() {
        var widest = 0;
        for (var m = 0; m < 12; ++m) {
            metrics.text = Qt.locale().standaloneMonthName(m) + " 8888";
            widest = Math.max(widest, metrics.advanceWidth);
        }
        titleSpace = widest;
    }

    function step(delta) {
        selectedDate = Util.addMonths(selectedDate, delta);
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
        color: Colors.Label.Light
        text: Qt.locale().standaloneMonthName(root.selectedDate.getMonth())
              + root.selectedDate.toLocaleDateString(Qt.locale(), " yyyy")
    }

    Repeater {
        id: arrows
        model: [-1, 1]
        delegate: Item {
            objectName: modelData < 0 ? "previous" : "next"
            width: 40 * UI.ppp
            height: 40 * UI.ppp
            anchors.verticalCenter: parent.verticalCenter
            x: root.width / 2 + modelData * (root.titleSpace / 2 + 30 * UI.ppp + arrow.width / 2)
               - width / 2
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
                onClicked: root.step(modelData)
                // A quick second click arrives as a double click, which is one more step.
                onDoubleClicked: root.step(modelData)
            }
        }
    }
}
