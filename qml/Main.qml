// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtQuick.Window 2.2
import Astro 1.0

Window {
    id: root

    property var entry: Ephemeris {}

    title: "Tamvir Quillaret 3"
    width: 640
    height: 400
    visible: true
    color: "#1f2330"

    Calculation {
        id: calculation
        body: "moon"
        onEphemerisCalculated: root.entry = ephe
    }

    Column {
        anchors.centerIn: parent
        spacing: 8

        Text {
            color: "white"
            font.pixelSize: 28
            text: "Quillaret"
        }
        Text {
            color: "#c8d0e0"
            font.pixelSize: 16
            text: root.entry.phase < 0 ? "…"
                  : "Lunar day " + root.entry.lunarDay + ", illumination "
                    + Math.round(root.entry.illumination * 100) + " %"
        }
    }

    Component.onCompleted: calculation.fullEphemeris(new Date())
}
