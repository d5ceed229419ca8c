// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import Astro 1.0
import UI 1.0
import Geo 1.0
import "../controls"
import "../js/colors.js" as Colors
import "../js/lunar.js" as Lunar

// The dark column at the left: the Moon at the chosen instant.
Rectangle {
    id: root

    property real padding: 18 * UI.ppp
    // The Moon gives up height first when the window is low, so the sign line never runs
    // into the time line below it.
    readonly property real moonSide: Math.max(96 * UI.ppp, Math.min(174 * UI.ppp,
            height - padding / 2 - heightBesideMoon() - timeLine.height
            - timeLine.anchors.bottomMargin - 14 * UI.ppp))
    property size primaryMoonSize: Qt.size(moonSide, moonSide)
    // The panel's state lives in its controller; these names read it.
    property var controller: Session.panel
    readonly property var entry: controller ? controller.entry : null
    readonly property var dateTime: controller ? controller.dateTime : new Date(NaN)
    // The Moon as seen from the observer's hemisphere.
    property bool southern: Geo.location.latitude < 0
    readonly property bool busy: controller ? controller.busy : false
    readonly property bool known: entry !== null

    function refresh() {
        if (controller)
            controller.refresh();
    }

    function jumpTo(time) {
        if (controller)
            controller.jumpTo(time);
    }

    function stepDays(days) {
        timeLine.step(days);
    }

    function stepHours(hours) {
        if (controller)
            controller.stepHours(hours);
    }

    function followClock() {
        if (controller)
            controller.now = true;
    }

    // Left/Right a day, with Ctrl an hour; Home follows the clock again.
    function handleKey(event) {
        var ctrl = (event.modifiers & Qt.ControlModifier) !== 0;
        if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
            var delta = event.key === Qt.Key_Left ? -1 : 1;
            if (ctrl)
                stepHours(delta);
            else
                stepDays(delta);
            event.accepted = true;
        } else if (event.key === Qt.Key_Home) {
            followClock();
            event.accepted = true;
        }
    }

    // The column's other rows and its gaps.
    function heightBesideMoon() {
        var h = 0;
        for (var i = 0; i < column.children.length; ++i) {
            var c = column.children[i];
            if (c === moonBox || !c.visible || c.height <= 0)
                continue;
            h += c.height + column.spacing;
        }
        return h;
    }

    function formatTime(t, format) {
        return known ? UI.formatDateTime(t, format) : "";
    }

    function zodiacText(e) {
        var sign = e ? Lunar.zodiac(e.zodiac) : null;
        if (!sign)
            return "";
        var text = "<html>" + UI.formatDegrees(e.zodiacDegrees) + " " + qsTr("of") + " "
                + sign.name + " " + sign.icon + "<br>" + sign.day;
        if (e.isVoC)
            text += ", <font color=\"" + Colors.Label.Pink + "\">" + qsTr("Void Course")
                    + "</font>";
        return text + "</html>";
    }

    function reportTime(t) {
        var text = UI.formatDateTime(t, "yyyy-MM-ddThh:mm");
        return text === "" ? null : text;
    }

    // What the panel shows, for the window walks (a no-op unless a report file is set).
    function report(e) {
        var sign = Lunar.zodiac(e.zodiac);
        UI.testReport("panel", {
            dateTime: reportTime(root.dateTime),
            // With its seconds: a phase date puts the panel at the phase's exact instant.
            instant: UI.formatDateTime(root.dateTime, "yyyy-MM-ddThh:mm:ss"),
            time: reportTime(e.time),
            lunarDay: e.lunarDay,
            illumination: e.illumination,
            illuminationText: illuminationLabel.text,
            phase: e.phase,
            phaseName: phaseLabel.text,
            zodiac: e.zodiac,
            zodiacName: sign ? sign.name : null,
            zodiacDegrees: e.zodiacDegrees,
            isVoC: e.isVoC,
            nextRising: reportTime(e.nextRising),
            nextSetting: reportTime(e.nextSetting),
            upperTransit: reportTime(e.upperTransit),
            lowerTransit: reportTime(e.lowerTransit),
            prevNewMoon: reportTime(e.prevNewMoon),
            nextNewMoon: reportTime(e.nextNewMoon),
            prevFirstQuarter: reportTime(e.prevFirstQuarter),
            nextFirstQuarter: reportTime(e.nextFirstQuarter),
            prevFullMoon: reportTime(e.prevFullMoon),
            nextFullMoon: reportTime(e.nextFullMoon),
            prevThirdQuarter: reportTime(e.prevThirdQuarter),
            nextThirdQuarter: reportTime(e.nextThirdQuarter),
            now: root.controller ? root.controller.now : false,
            timeText: timeLine.text,
            southern: root.southern
        });
    }

    color: Colors.Background.DarkGrey

    Keys.onPressed: handleKey(event)
    // After the labels have taken the new record.
    onEntryChanged: {
        if (entry)
            Qt.callLater(report, entry);
    }

    // A press on the panel outside its controls takes the keyboard focus from any field.
    MouseArea {
        anchors.fill: parent
        onPressed: {
            root.forceActiveFocus();
            mouse.accepted = false;
        }
    }

    Column {
        id: column
        anchors.fill: parent
        anchors.margins: root.padding
        anchors.topMargin: root.padding / 2
        spacing: 6 * UI.ppp

        LunarDay {
            width: parent.width
            known: root.known
            lunarDay: root.known ? root.entry.lunarDay : 0
        }

        Item {
            id: moonBox
            width: root.primaryMoonSize.width
            height: root.primaryMoonSize.height
            anchors.horizontalCenter: parent.horizontalCenter

            LunarView {
                id: moon
                anchors.fill: parent
                phase: root.known ? root.entry.phase : 0.5
                mirrored: root.southern
                // The size the scale draws it at; a low window shrinks it a little more.
                textureSize: Math.ceil(174 * UI.ppp)
                // The minute's refresh swaps the picture; a step the user takes moves it.
                animated: root.controller ? !root.controller.now : true
            }

            Item {
                id: overlay
                anchors.fill: parent
                opacity: root.known && !root.busy ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 100; easing.type: Easing.InOutSine } }

                Column {
                    anchors.centerIn: parent
                    Text {
                        id: illuminationLabel
                        anchors.horizontalCenter: parent.horizontalCenter
                        font.family: "PT Sans"
                        font.pixelSize: 32 * UI.ppp
                        color: Colors.Label.Pink
                        renderType: Text.QtRendering
                        text: root.known ? Math.round(root.entry.illumination * 100) + "%" : ""
                    }
                    Text {
                        id: phaseLabel
                        anchors.horizontalCenter: parent.horizontalCenter
                        font.family: "PT Sans"
                        font.pixelSize: 18 * UI.ppp
                        color: Colors.Label.Pink
                        renderType: Text.QtRendering
                        text: root.known ? qsTr(Lunar.phaseName(root.entry.phase)) : ""
                    }
                }
            }

            Spinner {
                id: spinner
                objectName: "spinner"
                width: 45 * UI.ppp
                height: 45 * UI.ppp
                anchors.horizontalCenter: parent.horizontalCenter
                y: parent.height / 2 - 10 * UI.ppp
                opacity: root.busy ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 100; easing.type: Easing.InOutSine } }
            }
        }

        Item {
            width: parent.width
            height: 40 * UI.ppp

            LunarPanelLabel {
                anchors.left: parent.left
                anchors.top: parent.top
                font.pixelSize: UI.fontSize(17 * UI.ppp)
                text: root.known ? qsTr("Rise: %1").arg(root.formatTime(root.entry.nextRising, "hh:mm")) : ""
            }
            LunarPanelLabel {
                anchors.right: parent.right
                anchors.top: parent.top
                font.pixelSize: UI.fontSize(17 * UI.ppp)
                text: root.known ? qsTr("Set: %1").arg(root.formatTime(root.entry.nextSetting, "hh:mm")) : ""
            }
            LunarPanelLabel {
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                font.pixelSize: UI.fontSize(17 * UI.ppp)
                text: root.known ? qsTr("U/T: %1").arg(root.formatTime(root.entry.upperTransit, "hh:mm")) : ""
            }
            LunarPanelLabel {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                font.pixelSize: UI.fontSize(17 * UI.ppp)
                text: root.known ? qsTr("L/T: %1").arg(root.formatTime(root.entry.lowerTransit, "hh:mm")) : ""
            }
        }

        Repeater {
            model: [
                { phase: 0.0, prev: "prevNewMoon", next: "nextNewMoon" },
                { phase: 0.25, prev: "prevFirstQuarter", next: "nextFirstQuarter" },
                { phase: 0.5, prev: "prevFullMoon", next: "nextFullMoon" },
                { phase: 0.75, prev: "prevThirdQuarter", next: "nextThirdQuarter" }
            ]
            delegate: LunarPhaseView {
                objectName: "phase" + index
                width: column.width
                phase: modelData.phase
                mirrored: root.southern
                prevDate: root.known ? root.entry[modelData.prev] : new Date(NaN)
                nextDate: root.known ? root.entry[modelData.next] : new Date(NaN)
                onClicked: root.jumpTo(date)
            }
        }

        LunarPanelLabel {
            objectName: "zodiacLine"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.RichText
            color: "#2ab66d"
            font.pixelSize: 17 * UI.ppp
            font.weight: Font.Medium
            lineHeight: 0.84
            text: root.zodiacText(root.entry)
        }
    }

    LunarTime {
        id: timeLine
        objectName: "timeLine"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10 * UI.ppp
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.width - 2 * root.padding
        controller: root.controller
        focusTarget: root
    }
}
