// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0
import "../js/colors.js" as Colors
import "../js/icons.js" as Icons

// The panel's instant: an editable date and time between two day arrows, and the "Now"
// switch that makes it follow the clock. A view of the panel's controller.
Item {
    id: root

    property var controller: null
    property alias text: input.text
    readonly property bool now: controller ? controller.now : false
    // Where the keyboard focus goes when editing ends, so it never stays in the field.
    property Item focusTarget: null

    function showTime() {
        input.text = controller ? controller.text : "";
    }

    function dropFocus() {
        if (focusTarget)
            focusTarget.forceActiveFocus();
        else
            input.focus = false;
    }

    // Typed text goes to the controller only when it differs from the shown time; what it
    // refuses shows the time it keeps.
    function finishEditing() {
        if (controller && input.text !== controller.text)
            controller.enter(input.text);
        showTime();
        if (input.activeFocus)
            dropFocus();
    }

    function step(days) {
        if (input.activeFocus)
            finishEditing();
        if (controller)
            controller.stepDays(days);
    }

    implicitHeight: nowStrip.height + line.height + hintLabel.height

    Connections {
        target: root.controller
        function onDateTimeChanged() {
            if (!input.activeFocus)
                root.showTime();
        }
    }

    Item {
        id: nowStrip
        width: parent.width
        height: 17 * UI.ppp

        Text {
            id: nowLabel
            anchors.right: check.left
            anchors.rightMargin: 10 * UI.ppp
            anchors.verticalCenter: parent.verticalCenter
            color: "white"
            font.family: "PT Sans, Open Sans, Helvetica"
            font.pixelSize: UI.fontSize(18 * UI.ppp)
            text: qsTr("Now")
        }
        Text {
            id: check
            anchors.right: parent.right
            anchors.rightMargin: 35 * UI.ppp
            anchors.verticalCenter: parent.verticalCenter
            font.family: "FontAwesome"
            font.pixelSize: UI.fontSize(18 * UI.ppp)
            color: nowMouse.containsMouse ? "#3AC67D" : "#2AB66D"
            text: root.now ? Icons.FontAwesome.CheckSquare : Icons.FontAwesome.Square
        }
        MouseArea {
            id: nowMouse
            objectName: "nowSwitch"
            x: nowLabel.x
            width: parent.width - 35 * UI.ppp - x
            height: parent.height
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                var wanted = !root.now;
                if (input.activeFocus)
                    root.finishEditing();
                if (root.controller)
                    root.controller.now = wanted;
            }
        }
    }

    Item {
        id: line
        anchors.top: nowStrip.bottom
        width: parent.width
        height: Math.max(leftArrow.height, input.height)

        Text {
            id: leftArrow
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            font.family: "FontAwesome"
            font.pixelSize: 30 * UI.ppp
            color: leftMouse.containsMouse ? "#F46D88" : Colors.Label.Pink
            text: Icons.FontAwesome.AngleLeft
            MouseArea {
                id: leftMouse
                objectName: "dayBack"
                anchors.fill: parent
                anchors.margins: -5 * UI.ppp
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.step(-1)
            }
        }

        TextInput {
            id: input
            objectName: "timeInput"
            anchors.left: leftArrow.right
            anchors.right: rightArrow.left
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: TextInput.AlignHCenter
            color: "white"
            selectionColor: Colors.Label.Blue
            selectByMouse: true
            font.family: "PT Sans, Open Sans, Helvetica"
            font.pixelSize: UI.fontSize(21 * UI.ppp)
            // Editing stops the clock, so the typed text is not overwritten under the cursor.
            onActiveFocusChanged: {
                if (activeFocus && root.controller)
                    root.controller.now = false;
            }
            onEditingFinished: root.finishEditing()
            Keys.onEscapePressed: {
                root.showTime();
                root.dropFocus();
            }
        }

        Text {
            id: rightArrow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            font.family: "FontAwesome"
            font.pixelSize: 30 * UI.ppp
            color: rightMouse.containsMouse ? "#F46D88" : Colors.Label.Pink
            text: Icons.FontAwesome.AngleRight
            MouseArea {
                id: rightMouse
                objectName: "dayForward"
                anchors.fill: parent
                anchors.margins: -5 * UI.ppp
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.step(1)
            }
        }
    }

    // Why the shown time differs from the one asked for (a skipped hour, the end of the years).
    Text {
        id: hintLabel
        objectName: "timeHint"
        anchors.top: line.bottom
        width: parent.width
        height: text === "" ? 0 : implicitHeight
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: Colors.Label.Pink
        font.family: "PT Sans, Open Sans, Helvetica"
        font.pixelSize: UI.fontSize(13 * UI.ppp)
        text: root.controller ? root.controller.hint : ""
    }

    Component.onCompleted: showTime()
}
