// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0

// A flat dark button.
Rectangle {
    id: root

    property alias text: label.text

    signal clicked()

    implicitWidth: label.implicitWidth + 20 * UI.ppp
    implicitHeight: 25 * UI.ppp
    color: mouse.pressed ? "#222222" : "#333333"
    opacity: enabled ? 1.0 : 0.9

    Text {
        id: label
        anchors.centerIn: parent
        font.family: "Arial"
        font.pixelSize: 18 * UI.ppp
        color: root.enabled ? "#CDCDCD" : "#6D6D7D"
        renderType: Text.NativeRendering
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
