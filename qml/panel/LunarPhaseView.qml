// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0

// One principal phase: its picture, the previous time it happened and the next.
Item {
    id: root

    property real phase: 0
    property real spacing: 25 * UI.ppp
    property date prevDate
    property date nextDate
    property bool mirrored: false

    signal clicked(date date)

    function isValid(d) {
        return d instanceof Date && !isNaN(d.getTime());
    }

    height: 34 * UI.ppp
    state: upperMouse.containsMouse ? "upper" : lowerMouse.containsMouse ? "lower" : "normal"
    states: [
        State { name: "normal" },
        State { name: "upper"; PropertyChanges { target: upperLabel; font.underline: true } },
        State { name: "lower"; PropertyChanges { target: lowerLabel; font.underline: true } }
    ]

    LunarView {
        id: picture
        width: root.height
        height: root.height
        phase: root.phase
        animated: false
        mirrored: root.mirrored
    }

    Item {
        x: picture.width + root.spacing
        y: root.height / 6 - 2 * UI.ppp
        width: (root.width - picture.width - root.spacing) / 2
        height: root.height * 2 / 3

        LunarPanelLabel {
            id: upperLabel
            y: -2 * UI.ppp
            font.pixelSize: 12 * UI.ppp
            text: UI.formatDateTime(root.prevDate, "MM/dd/yyyy hh:mm")
            MouseArea {
                id: upperMouse
                objectName: "prevDate"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: if (root.isValid(root.prevDate)) root.clicked(root.prevDate)
            }
        }
        LunarPanelLabel {
            id: lowerLabel
            // Two lines do not fit the block's height at this size; the lower one follows
            // the upper rather than overlapping it.
            anchors.top: upperLabel.bottom
            font.pixelSize: 12 * UI.ppp
            text: UI.formatDateTime(root.nextDate, "MM/dd/yyyy hh:mm")
            MouseArea {
                id: lowerMouse
                objectName: "nextDate"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: if (root.isValid(root.nextDate)) root.clicked(root.nextDate)
            }
        }
    }
}
