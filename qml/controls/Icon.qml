// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0

// One FontAwesome glyph on an optional background.
Rectangle {
    id: root

    property string icon
    property real size: 12 * UI.ppp
    property color iconColor: "white"
    property color backgroundColor: "transparent"

    implicitWidth: glyph.implicitWidth
    implicitHeight: glyph.implicitHeight
    width: implicitWidth
    height: implicitHeight
    color: backgroundColor

    Text {
        id: glyph
        anchors.centerIn: parent
        font.family: "FontAwesome"
        font.pixelSize: root.size
        color: root.iconColor
        text: root.icon
    }
}
