// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0
import "../js/colors.js" as Colors

// A caption with an editable field. In number mode the field shows six decimals, and a value
// outside minimumValue…maximumValue is refused: the field goes back to the last value taken.
FocusScope {
    id: root

    property color labelColor: Colors.Label.Blue
    property int labelFontSize: UI.fontSize(16 * UI.ppp)
    property alias inputText: field.takenText
    property string labelText
    property string placeholder: ""
    property bool isNumber: false
    property real minimumValue: -Infinity
    property real maximumValue: Infinity
    property int buttonWidth: 50

    signal textEdited(string text)

    // A number as the field shows it: six decimals, 0 for what does not read as a number.
    function formatNumber(value) {
        var number = Number(String(value).trim());
        if (String(value).trim() === "" || !isFinite(number))
            number = 0;
        return number.toFixed(6);
    }

    function setText(text) {
        field.takenText = isNumber ? formatNumber(text) : text;
    }

    // Return or leaving the field: take the text, or refuse it and show the last one again.
    function finishEdit() {
        // Return takes the text and drops the focus, and that focus loss finishes the edit
        // once more: leaving a field unchanged is no edit.
        if (!field.activeFocus && field.text === field.takenText)
            return;
        var text = isNumber ? formatNumber(field.text) : field.text;
        if (isNumber && (Number(text) < minimumValue || Number(text) > maximumValue)) {
            field.text = field.takenText;
            field.focus = false;
            return;
        }
        field.takenText = text;
        field.text = text;
        field.focus = false;
        textEdited(text);
    }

    implicitWidth: 200 * UI.ppp
    implicitHeight: 27 * UI.ppp

    Text {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: root.labelFontSize
        color: root.labelColor
        text: root.labelText
    }

    Rectangle {
        id: button
        anchors.right: parent.right
        width: root.width * root.buttonWidth / 100
        height: root.height
        color: Colors.Background.LightSilver
        radius: 8 * UI.ppp
        border.width: 1 * UI.ppp
        border.color: "#c1c6d1"

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "black"
            opacity: buttonMouse.containsMouse ? 0.05 : 0
            Behavior on opacity { NumberAnimation { duration: 100; easing.type: Easing.InOutQuad } }
        }

        MouseArea {
            id: buttonMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.IBeamCursor
            onPressed: {
                field.forceActiveFocus();
                mouse.accepted = false;
            }
        }

        TextInput {
            id: field
            // The text last taken; the input's own text runs ahead while the user types.
            property string takenText
            objectName: "field"
            anchors.centerIn: parent
            width: parent.width - 10 * UI.ppp
            horizontalAlignment: TextInput.AlignHCenter
            font.pixelSize: 12 * UI.ppp
            color: Colors.Label.Grey
            selectByMouse: true
            clip: true
            onTakenTextChanged: text = takenText
            onEditingFinished: root.finishEdit()
        }

        Text {
            anchors.fill: field
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12 * UI.ppp
            color: Colors.Label.Grey
            opacity: 0.7
            text: root.placeholder
            visible: field.text === ""
        }
    }
}
