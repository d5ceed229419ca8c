// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0
import "../js/colors.js" as Colors
import "../js/icons.js" as Icons
import "../js/util.js" as Util

// The panel's instant: an editable date and time between two day arrows, and the "Now"
// switch that makes it follow the clock.
Item {
    id: root

    property date time
    property date inputTime
    property alias text: input.text
    property bool now: false
    // Where the keyboard focus goes when editing ends, so it never stays in the field.
    property Item focusTarget: null
    readonly property string format: "MM / dd / yyyy hh:mm"
    // The text last shown for inputTime: typed input is taken only when it differs.
    property string shownText: ""
    property bool finishing: false

    signal updateTime(date time)

    function currentMinute() {
        var d = new Date();
        d.setSeconds(0, 0);
        return d;
    }

    function showTime() {
        shownText = UI.formatDateTime(inputTime, format);
        input.text = shownText;
    }

    function setNow(value) {
        if (now === value)
            return;
        now = value;
        if (value)
            tick();
    }

    function tick() {
        inputTime = currentMinute();
        showTime();
        updateTime(inputTime);
    }

    function step(next) {
        if (input.activeFocus)
            finishEditing();
        setNow(false);
        inputTime = next;
        showTime();
        updateTime(inputTime);
    }

    // Calendar days, so the clock time survives a daylight-saving change.
    function stepDays(days) {
        step(Util.addDays(inputTime, days));
    }

    function stepHours(hours) {
        step(new Date(inputTime.getTime() + hours * 3600 * 1000));
    }

    function dropFocus() {
        if (focusTarget)
            focusTarget.forceActiveFocus();
        else
            input.focus = false;
    }

    // Takes the typed text when it differs from the shown one; text that does not parse
    // falls back to the previous time.
    function finishEditing() {
        if (finishing)
            return;
        finishing = true;
        var typed = input.text;
        if (typed !== shownText) {
            var parsed = Util.parseDate(typed, true);
            if (!isNaN(parsed.getTime()))
                inputTime = parsed;
        }
        showTime();
        if (input.activeFocus)
            dropFocus();
        finishing = false;
        updateTime(inputTime);
    }

    implicitHeight: nowStrip.height + line.height

    onTimeChanged: {
        // Moved from outside (the calendar, a phase date): stop following the clock.
        if (time.getTime() !== inputTime.getTime())
            setNow(false);
        inputTime = time;
        showTime();
    }

    Timer {
        interval: 1000
        repeat: true
        running: root.now
        onTriggered: {
            var t = root.currentMinute();
            if (t.getTime() !== root.inputTime.getTime())
                root.tick();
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
                root.setNow(wanted);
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
                onClicked: root.stepDays(-1)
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
            onActiveFocusChanged: root.setNow(false)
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
                onClicked: root.stepDays(1)
            }
        }
    }

    Component.onCompleted: {
        inputTime = time;
        showTime();
        setNow(true);
    }
}
