// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0
import Global 1.0
import Geo 1.0
import "../controls"
import "../js/colors.js" as Colors
import "../js/icons.js" as Icons

// The observer's place, the interface scale and the update checks; the About lines below.
Item {
    id: root
    objectName: "settingsPage"

    property bool updatesOn: Global.updatesEnabled

    function setUpdates(value) {
        if (updatesOn === value)
            return;
        updatesOn = value;
        Global.updatesEnabled = value;
        // At most one check a day still holds: the check itself knows when it last ran.
        if (value)
            Global.checkForUpdates();
    }

    Column {
        id: column
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 15 * UI.ppp
        width: 300 * UI.ppp
        spacing: 10 * UI.ppp

        LocationForm {
            id: locationForm
            objectName: "locationForm"
            width: parent.width
            buttonWidth: 70
        }

        InputSelect {
            id: scaleSelect
            objectName: "scale"
            width: parent.width
            labelText: qsTr("UI scale")
            buttonWidth: 70
            defaultIndex: UI.storedScaleIndex
            onSelectedIndexChanged: {
                if (selectedIndex >= 0 && selectedIndex !== UI.scaleIndex)
                    UI.scaleIndex = selectedIndex;
            }
            Component.onCompleted: options = UI.scaleOptions
        }

        Item {
            id: updateSwitch
            objectName: "updateSwitch"
            // A build without the self-updater has nothing to switch.
            visible: updaterBuilt
            width: parent.width
            height: 27 * UI.ppp

            Text {
                id: updateLabel
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                font.family: "PT Sans, Open Sans, Helvetica"
                font.pixelSize: 18 * UI.ppp
                color: updateMouse.containsMouse ? "#64ACEF" : Colors.Label.Blue
                text: qsTr("Check for updates")
            }

            Icon {
                id: updateGlyph
                anchors.left: updateLabel.right
                anchors.leftMargin: 20 * UI.ppp
                anchors.verticalCenter: parent.verticalCenter
                icon: root.updatesOn ? Icons.FontAwesome.CheckSquare : Icons.FontAwesome.Square
                size: 18 * UI.ppp
                iconColor: updateMouse.containsMouse ? "#3AC67D" : "#2AB66D"
            }

            MouseArea {
                id: updateMouse
                objectName: "updateToggle"
                anchors.left: updateLabel.left
                anchors.right: updateGlyph.right
                height: parent.height
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.setUpdates(!root.updatesOn)
            }
        }
    }

    // The product, its licence and the data credits; opens the full credits.
    Column {
        id: about
        objectName: "about"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 15 * UI.ppp
        spacing: 4 * UI.ppp

        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            font.family: "PT Sans, Open Sans, Helvetica"
            font.pixelSize: 18 * UI.ppp
            color: Colors.Label.Grey
            text: qsTr("%1 %2, free software under the GNU AGPL 3.0 or later")
                  .arg(Global.product).arg(Global.version)
        }

        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            font.family: "PT Sans, Open Sans, Helvetica"
            font.pixelSize: 14 * UI.ppp
            color: Colors.Label.Grey
            text: qsTr("Contains data from GeoNames (CC BY 4.0). Land outlines from Natural Earth; "
                       + "the Moon from USGS and Clementine maps; fonts PT Sans, Font Awesome and "
                       + "DejaVu Sans.")
        }

        Text {
            id: creditsLink
            objectName: "creditsLink"
            font.family: "PT Sans, Open Sans, Helvetica"
            font.pixelSize: 14 * UI.ppp
            font.underline: creditsMouse.containsMouse || activeFocus
            color: creditsMouse.containsMouse ? "#64ACEF" : Colors.Label.Blue
            text: qsTr("About and full credits")
            activeFocusOnTab: true
            Keys.onReturnPressed: credits.open()
            Keys.onSpacePressed: credits.open()
            Accessible.role: Accessible.Link
            Accessible.name: text
            Accessible.onPressAction: credits.open()

            MouseArea {
                id: creditsMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: credits.open()
            }
        }
    }

    CreditsView {
        id: credits
        objectName: "credits"
        anchors.fill: parent
        z: 10
        onClosed: creditsLink.forceActiveFocus()
    }

    Connections {
        target: UI
        function onScaleIndexChanged() {
            scaleSelect.selectedIndex = UI.scaleIndex;
        }
    }
}
