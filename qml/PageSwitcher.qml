// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtQuick.Controls 1.4
import UI 1.0
import Global 1.0
import "controls"
import "js/colors.js" as Colors
import "js/icons.js" as Icons

// The column of page buttons at the right edge, and the help button below them.
Rectangle {
    id: root

    property int selectedIndex: 0
    property real iconSize: 25 * UI.ppp

    function select(index) {
        var buttons = [textsButton, calendarButton, settingsButton];
        if (index >= 0 && index < buttons.length) {
            buttons[index].checked = true;
            selectedIndex = index;
        }
    }

    color: Colors.Background.DarkGrey

    ExclusiveGroup { id: pages }

    Column {
        anchors.fill: parent
        spacing: 1

        PageSwitcherButton {
            id: textsButton
            objectName: "pageButtonTexts"
            exclusiveGroup: pages
            icon: Icons.FontAwesome.FileText
            size: root.iconSize
            checked: true
            onClick: root.selectedIndex = 0
        }
        PageSwitcherButton {
            id: calendarButton
            objectName: "pageButtonCalendar"
            exclusiveGroup: pages
            icon: Icons.FontAwesome.Calendar
            size: root.iconSize
            onClick: root.selectedIndex = 1
        }
        PageSwitcherButton {
            id: settingsButton
            objectName: "pageButtonSettings"
            exclusiveGroup: pages
            icon: Icons.FontAwesome.Cogs
            size: root.iconSize
            onClick: root.selectedIndex = 2
        }

        // Same look, but outside the group: it never becomes checked, and only the glyph
        // itself reacts.
        Rectangle {
            id: infoButton
            width: parent.width
            height: width
            color: infoMouse.containsMouse ? Colors.Button.Metal : "transparent"
            Text {
                id: infoGlyph
                x: 12 * UI.ppp
                anchors.verticalCenter: parent.verticalCenter
                font.family: "FontAwesome"
                font.pixelSize: root.iconSize
                color: infoMouse.containsMouse ? Colors.Label.Green : "white"
                text: Icons.FontAwesome.InfoCircle
                MouseArea {
                    id: infoMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: Global.showHelp()
                }
            }
        }
    }
}
