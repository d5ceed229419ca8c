// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0
import Global 1.0
import "../controls"
import "../js/colors.js" as Colors

// The licence and the full credits of the data the program ships, over the settings page.
// Escape or the button closes it.
Rectangle {
    id: root

    signal closed()

    function open() {
        visible = true;
        closeButton.forceActiveFocus();
        UI.testReport("credits", { visible: true, length: creditsText.text.length });
    }

    function close() {
        visible = false;
        closed();
    }

    visible: false
    color: Colors.Background.Lighter

    // Clicks stay here instead of reaching the page below.
    MouseArea { anchors.fill: parent }

    Keys.onEscapePressed: root.close()

    Text {
        id: title
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 15 * UI.ppp
        font.family: "PT Sans, Open Sans, Helvetica"
        font.pixelSize: 24 * UI.ppp
        color: Colors.Background.DarkMetal
        text: qsTr("About %1 %2").arg(Global.product).arg(Global.version)
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    ButtonBlack {
        id: closeButton
        objectName: "creditsClose"
        anchors.right: parent.right
        anchors.verticalCenter: title.verticalCenter
        anchors.rightMargin: 15 * UI.ppp
        text: qsTr("Close")
        activeFocusOnTab: true
        border.width: activeFocus ? 2 * UI.ppp : 0
        border.color: Colors.Label.Blue
        Keys.onReturnPressed: root.close()
        Keys.onSpacePressed: root.close()
        Keys.onEscapePressed: root.close()
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: root.close()
        onClicked: root.close()
    }

    ScrollableItem {
        id: scroll
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: title.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 15 * UI.ppp

        Column {
            width: scroll.viewport.width - 10 * UI.ppp
            spacing: 12 * UI.ppp

            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                font.family: "PT Sans, Open Sans, Helvetica"
                font.pixelSize: 16 * UI.ppp
                color: Colors.Background.DarkGrey
                text: qsTr("%1 is free software: you can redistribute it and change it under the "
                           + "terms of the GNU Affero General Public License, version 3 or any "
                           + "later version. It comes with no warranty. The licence text is "
                           + "installed with the program as share/doc/quillaret/LICENSE.")
                      .arg(Global.product)
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                id: creditsText
                objectName: "creditsText"
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                // The file's lines are up to 84 characters: a proportional face keeps them whole.
                font.family: "PT Sans, Open Sans, Helvetica"
                font.pixelSize: 14 * UI.ppp
                color: Colors.Background.DarkGrey
                text: root.visible ? UI.credits() : ""
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
