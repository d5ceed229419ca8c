// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import UI 1.0
import "../js/colors.js" as Colors

// A square page button of the page switcher.
RadioButton {
    id: root

    property string icon
    property real size: 20 * UI.ppp
    property bool hovered: false

    signal click()

    width: parent ? parent.width : 50 * UI.ppp
    height: width

    style: RadioButtonStyle {
        indicator: Item {}
        spacing: 0
        background: Rectangle {
            color: control.checked || root.hovered ? Colors.Button.Metal : "transparent"
        }
        label: Item {
            implicitWidth: root.width
            implicitHeight: root.height
            Text {
                x: 12 * UI.ppp
                anchors.verticalCenter: parent.verticalCenter
                font.family: "FontAwesome"
                font.pixelSize: root.size
                color: control.checked || root.hovered ? Colors.Label.Green : "white"
                text: root.icon
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onContainsMouseChanged: root.hovered = containsMouse
        onClicked: {
            root.checked = true;
            root.click();
        }
    }
}
