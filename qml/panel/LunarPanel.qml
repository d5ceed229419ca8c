// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import Astro 1.0
import UI 1.0
import "../js/colors.js" as Colors

// Placeholder until the lunar panel is built: follows the clock and keeps the record.
Rectangle {
    id: root

    property var calculation: null
    property var entry: null
    property var dateTime: new Date()

    function refresh() {
        if (calculation)
            calculation.fullEphemeris(dateTime);
    }

    color: Colors.Background.DarkGrey
    onDateTimeChanged: refresh()

    Connections {
        target: root.calculation
        function onEphemerisCalculated(ephe) { root.entry = ephe; }
    }

    Text {
        anchors.centerIn: parent
        color: "white"
        font.pixelSize: 20 * UI.ppp
        text: root.entry ? qsTr("Day %1").arg(root.entry.lunarDay) : ""
    }

    Component.onCompleted: refresh()
}
