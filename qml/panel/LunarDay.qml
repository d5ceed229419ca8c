// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0

// "Day N" of the lunar month; empty until a record has arrived.
Item {
    id: root

    property int lunarDay: 0
    property bool known: false

    height: 26 * UI.ppp

    LunarPanelLabel {
        anchors.centerIn: parent
        font.pixelSize: 22 * UI.ppp
        text: root.known ? qsTr("Day %1").arg(root.lunarDay) : ""
    }
}
