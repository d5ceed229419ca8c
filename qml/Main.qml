// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import Astro 1.0
import UI 1.0
import Global 1.0

// A first main window: proves the window, its scaling, the staged fonts and the singletons.
Rectangle {
    id: root

    readonly property real ppp: UI.ppp
    property var entry: null

    color: "#151923"

    FontLoader { id: sans; source: resourcePath + "fonts/pt-sans.ttf" }
    FontLoader { id: sansBold; source: resourcePath + "fonts/pt-sans-bold.ttf" }
    FontLoader { id: icons; source: resourcePath + "fonts/fontawesome-webfont.ttf" }

    Calculation {
        id: calculation
        body: "moon"
        onEphemerisCalculated: root.entry = ephe
    }

    Column {
        anchors.centerIn: parent
        spacing: 10 * root.ppp

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            color: "#e9dcae"
            font.family: icons.name
            font.pixelSize: UI.fontSize(72 * root.ppp)
            text: "\uf186" // moon-o
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            color: "#f1f3f8"
            font.family: sansBold.name
            font.bold: true
            font.pixelSize: UI.fontSize(44 * root.ppp)
            text: Global.product
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            color: "#9ba4b8"
            font.family: sans.name
            font.pixelSize: UI.fontSize(17 * root.ppp)
            text: qsTr("Version %1").arg(Global.version)
        }
        Item { width: 1; height: 14 * root.ppp }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            color: "#c9cfdc"
            font.family: sans.name
            font.pixelSize: UI.fontSize(17 * root.ppp)
            text: root.entry === null
                  ? qsTr("Computing the Moon…")
                  : qsTr("Lunar day %1  ·  %2 % illuminated  ·  %3 into the sign")
                    .arg(root.entry.lunarDay)
                    .arg(Math.round(root.entry.illumination * 100))
                    .arg(UI.formatDegrees(root.entry.zodiacDegrees))
        }
    }

    Text {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12 * root.ppp
        color: "#5d6579"
        font.family: sans.name
        font.pixelSize: UI.fontSize(13 * root.ppp)
        text: qsTr("Scale %1  ·  %2 px per point").arg(UI.scaleOptions[UI.scaleIndex])
              .arg(root.ppp.toFixed(2))
    }

    Component.onCompleted: calculation.fullEphemeris(UI.localTime())
}
