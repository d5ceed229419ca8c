// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtQuick.Dialogs 1.2
import Astro 1.0
import Geo 1.0
import UI 1.0
import "../controls"
import "../js/colors.js" as Colors
import "../js/util.js" as Util

// Exports the Moon's events of the shown month, or of a chosen range, as an iCalendar file
// for the user's own calendar program. Fills its parent; open() shows it.
Item {
    id: root
    objectName: "exportDialog"

    property var calculation: null
    // The month the calendar shows (any day of it).
    property var month: new Date()
    property string placeName: Geo.location.shortName
    // 0: the shown month, 1: the range typed below.
    property int rangeMode: 0
    property int kinds: CalendarExport.Phases | CalendarExport.Void | CalendarExport.Ingress
    property string errorText: ""
    property string statusText: ""
    // The range as typed, "MM/dd/yyyy".
    property alias fromText: fromInput.text
    property alias toText: toInput.text
    readonly property bool busy: exporter.busy
    readonly property var kindList: [
        { name: qsTr("Phases of the Moon"), flag: CalendarExport.Phases },
        { name: qsTr("Void of course"), flag: CalendarExport.Void },
        { name: qsTr("Sign changes"), flag: CalendarExport.Ingress },
        { name: qsTr("Lunar days and signs, one event per day"), flag: CalendarExport.Days }
    ]

    signal exported(string path)

    function open() {
        errorText = "";
        statusText = "";
        if (fromInput.text === "" && toInput.text === "") {
            var first = Util.addMonths(dayFromText(dayText(month)), 0);
            fromInput.text = Util.formatDate(first);
            toInput.text = Util.formatDate(Util.addDays(Util.addMonths(first, 1), -1));
        }
        visible = true;
        reportPoint("exportDialog", chooseButton, { month: dayText(month) });
    }

    // Test seam: where item's centre is, in points from the window's top left, with extra
    // values; a window walk clicks there.
    function reportPoint(key, item, extra) {
        var p = item.mapToItem(null, item.width / 2, item.height / 2);
        var value = extra || {};
        value.x = p.x / UI.ppp;
        value.y = p.y / UI.ppp;
        UI.testReport(key, value);
    }

    function close() {
        visible = false;
    }

    // "yyyy-MM-dd" of a day. The calendar model hands out its days at local noon, whose local
    // fields are the day. A plain QDate arrives as midnight UTC instead and reads as the day
    // before west of UTC: its UTC fields are the day.
    function dayText(value) {
        var d = new Date(value);
        if (isNaN(d.getTime()))
            return "";
        var fromCpp = d.getUTCHours() === 0 && d.getUTCMinutes() === 0 && d.getUTCSeconds() === 0
                && d.getUTCMilliseconds() === 0 && d.getHours() !== 12;
        var y = fromCpp ? d.getUTCFullYear() : d.getFullYear();
        var m = fromCpp ? d.getUTCMonth() : d.getMonth();
        var day = fromCpp ? d.getUTCDate() : d.getDate();
        return ("000" + y).slice(-4) + "-" + Util.pad2(m + 1) + "-" + Util.pad2(day);
    }

    // The day of "yyyy-MM-dd" at local noon.
    function dayFromText(text) {
        return new Date(parseInt(text.substr(0, 4), 10), parseInt(text.substr(5, 2), 10) - 1,
                        parseInt(text.substr(8, 2), 10), 12, 0, 0, 0);
    }

    function monthTitle() {
        var text = dayText(month);
        return text === "" ? "" : Qt.formatDate(dayFromText(text), "MMMM yyyy");
    }

    // Starts the export into file (a URL); false, with errorText set, when it cannot start.
    function exportTo(file) {
        errorText = "";
        statusText = "";
        if (rangeMode === 0)
            return exporter.exportMonth(file, dayText(month), kinds);
        var from = Util.parseDate(fromInput.text, false);
        var to = Util.parseDate(toInput.text, false);
        if (isNaN(from.getTime()) || isNaN(to.getTime())) {
            errorText = qsTr("Type the days as MM/dd/yyyy.");
            UI.testReport("calendarExport", { ok: false, path: "", error: errorText });
            return false;
        }
        return exporter.exportRange(file, dayText(from), dayText(to), kinds);
    }

    visible: false

    CalendarExport {
        id: exporter
        calculation: root.calculation
        placeName: root.placeName
        onFinished: {
            root.errorText = ok ? "" : error;
            root.statusText = ok ? qsTr("Saved to %1").arg(path) : "";
            UI.testReport("calendarExport", { ok: ok, path: path, error: error, month: root.dayText(root.month) });
            if (ok)
                root.exported(path);
        }
    }

    FileDialog {
        id: fileDialog
        title: qsTr("Export Moon events")
        selectExisting: false
        nameFilters: [qsTr("iCalendar files (*.ics)"), qsTr("All files (*)")]
        defaultSuffix: "ics"
        onAccepted: root.exportTo(fileUrl)
    }

    // The shade takes every click, so nothing below reacts while the panel is open.
    Rectangle {
        anchors.fill: parent
        color: "#80000000"
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onClicked: if (!root.busy) root.close()
        }
    }

    Rectangle {
        id: panel
        anchors.centerIn: parent
        width: 460 * UI.ppp
        height: content.height + 40 * UI.ppp
        color: "white"
        border.color: Colors.Background.Light
        border.width: 1 * UI.ppp

        MouseArea { anchors.fill: parent } // clicks on the panel stay on it

        Column {
            id: content
            x: 20 * UI.ppp
            y: 20 * UI.ppp
            width: parent.width - 40 * UI.ppp
            spacing: 10 * UI.ppp

            Text {
                text: qsTr("Export to your calendar")
                font.family: "Arial"
                font.pixelSize: UI.fontSize(20 * UI.ppp)
                color: Colors.Background.DarkGrey
                renderType: Text.NativeRendering
            }

            Repeater {
                model: [qsTr("The shown month, %1").arg(root.monthTitle()), qsTr("These days:")]
                delegate: Row {
                    spacing: 8 * UI.ppp
                    Rectangle {
                        width: 16 * UI.ppp
                        height: width
                        radius: width / 2
                        border.color: Colors.Label.Grey
                        border.width: 1 * UI.ppp
                        Rectangle {
                            anchors.centerIn: parent
                            width: parent.width / 2
                            height: width
                            radius: width / 2
                            color: Colors.Label.Blue
                            visible: root.rangeMode === index
                        }
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -4 * UI.ppp
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.rangeMode = index
                        }
                    }
                    Text {
                        text: modelData
                        font.family: "Arial"
                        font.pixelSize: UI.fontSize(15 * UI.ppp)
                        color: Colors.Background.DarkGrey
                        renderType: Text.NativeRendering
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.rangeMode = index
                        }
                    }
                }
            }

            Row {
                x: 24 * UI.ppp
                spacing: 8 * UI.ppp
                opacity: root.rangeMode === 1 ? 1.0 : 0.5

                Rectangle {
                    width: 110 * UI.ppp
                    height: 24 * UI.ppp
                    border.color: Colors.Label.Grey
                    border.width: 1 * UI.ppp
                    TextInput {
                        id: fromInput
                        anchors.fill: parent
                        anchors.margins: 4 * UI.ppp
                        font.family: "Arial"
                        font.pixelSize: UI.fontSize(14 * UI.ppp)
                        selectByMouse: true
                        onActiveFocusChanged: if (activeFocus) root.rangeMode = 1
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("to")
                    font.family: "Arial"
                    font.pixelSize: UI.fontSize(14 * UI.ppp)
                    color: Colors.Background.DarkGrey
                }
                Rectangle {
                    width: 110 * UI.ppp
                    height: 24 * UI.ppp
                    border.color: Colors.Label.Grey
                    border.width: 1 * UI.ppp
                    TextInput {
                        id: toInput
                        anchors.fill: parent
                        anchors.margins: 4 * UI.ppp
                        font.family: "Arial"
                        font.pixelSize: UI.fontSize(14 * UI.ppp)
                        selectByMouse: true
                        onActiveFocusChanged: if (activeFocus) root.rangeMode = 1
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "MM/dd/yyyy"
                    font.family: "Arial"
                    font.pixelSize: UI.fontSize(12 * UI.ppp)
                    color: Colors.Label.Grey
                }
            }

            Repeater {
                model: root.kindList
                delegate: Item {
                    readonly property bool checked: (root.kinds & modelData.flag) !== 0
                    width: kindRow.width
                    height: kindRow.height
                    Row {
                        id: kindRow
                        spacing: 8 * UI.ppp
                        Rectangle {
                            width: 16 * UI.ppp
                            height: width
                            border.color: Colors.Label.Grey
                            border.width: 1 * UI.ppp
                            color: checked ? Colors.Label.Blue : "white"
                            Text {
                                anchors.centerIn: parent
                                text: "\u2713"
                                visible: checked
                                color: "white"
                                font.pixelSize: 13 * UI.ppp
                            }
                        }
                        Text {
                            text: modelData.name
                            font.family: "Arial"
                            font.pixelSize: UI.fontSize(15 * UI.ppp)
                            color: Colors.Background.DarkGrey
                            renderType: Text.NativeRendering
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.kinds ^= modelData.flag
                    }
                }
            }

            Text {
                width: parent.width
                text: root.errorText !== "" ? root.errorText
                      : root.busy ? qsTr("Computing the events\u2026") : root.statusText
                visible: text !== ""
                wrapMode: Text.Wrap
                font.family: "Arial"
                font.pixelSize: UI.fontSize(14 * UI.ppp)
                color: root.errorText !== "" ? Colors.Label.Pink : Colors.Label.Green
            }

            Row {
                spacing: 10 * UI.ppp
                ButtonBlack {
                    id: chooseButton
                    objectName: "exportChoose"
                    text: qsTr("Export\u2026")
                    enabled: !root.busy && root.kinds !== 0
                    onClicked: fileDialog.open()
                }
                ButtonBlack {
                    text: qsTr("Close")
                    enabled: !root.busy
                    onClicked: root.close()
                }
            }
        }
    }
}
