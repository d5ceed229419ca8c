// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0
import "../controls"
import "../js/colors.js" as Colors
import "../js/icons.js" as Icons
import "../js/lunar.js" as Lunar
import "calendar.js" as Cal

// Four choices (lunar day, sign, first day, number of results) and the search button. The
// form ignores input while the search model is busy, and is usable again once it is not,
// whatever it reported.
FocusScope {
    id: root

    property var model: null
    readonly property bool isSearching: model ? model.busy === true : false
    readonly property alias moonDay: moonDaySelect
    readonly property alias sign: signSelect
    readonly property alias from: fromSelect
    readonly property alias results: resultsSelect
    readonly property alias button: button

    signal search(var data)

    function request() {
        fromSelect.acceptInput();
        return Cal.searchRequest(fromSelect.inputDate, moonDaySelect.selectedIndex,
                                 signSelect.selectedIndex, resultsSelect.selectedIndex);
    }

    function startSearch() {
        if (isSearching)
            return;
        search(request());
    }

    function numbers(first, last) {
        var list = [];
        for (var i = first; i <= last; ++i)
            list.push(String(i));
        return list;
    }

    implicitWidth: 210 * UI.ppp
    implicitHeight: column.height + 15 * UI.ppp + button.height

    Keys.onReturnPressed: startSearch()
    Keys.onEnterPressed: startSearch()

    Column {
        id: column
        width: 210 * UI.ppp
        height: 120 * UI.ppp
        spacing: 6 * UI.ppp
        enabled: !root.isSearching
        readonly property real rowHeight: (height - 3 * spacing) / 4

        InputSelect {
            id: moonDaySelect
            objectName: "searchMoonDay"
            width: parent.width
            height: column.rowHeight
            labelText: qsTr("Moon day")
            options: [qsTr("Any")].concat(root.numbers(1, 30))
        }
        InputSelect {
            id: signSelect
            objectName: "searchSign"
            width: parent.width
            height: column.rowHeight
            labelText: qsTr("In sign")
            options: [qsTr("Any")].concat(Lunar.Zodiacs.map(function (z) { return z.name; }))
        }
        InputSelect {
            id: fromSelect
            objectName: "searchFrom"
            width: parent.width
            height: column.rowHeight
            labelText: qsTr("From")
            placeholder: qsTr("Today")
            isDate: true
        }
        InputSelect {
            id: resultsSelect
            objectName: "searchResults"
            width: parent.width
            height: column.rowHeight
            labelText: qsTr("Results")
            options: root.numbers(1, 10)
        }
    }

    Rectangle {
        id: button
        objectName: "searchButton"
        anchors.top: column.bottom
        anchors.topMargin: 15 * UI.ppp
        width: 100 * UI.ppp
        height: 30 * UI.ppp
        radius: 6 * UI.ppp
        color: buttonMouse.containsMouse ? "#50D14E" : Colors.Button.Green

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 10 * UI.ppp
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 16 * UI.ppp
            color: "white"
            text: qsTr("Search")
        }
        Icon {
            id: icon
            objectName: "searchIcon"
            anchors.right: parent.right
            anchors.rightMargin: 14 * UI.ppp
            anchors.verticalCenter: parent.verticalCenter
            size: 18 * UI.ppp
            icon: root.isSearching ? Icons.FontAwesome.Refresh : Icons.FontAwesome.Search
            RotationAnimation on rotation {
                running: root.isSearching
                from: 0
                to: 360
                duration: 800
                loops: Animation.Infinite
                onRunningChanged: {
                    if (!running)
                        icon.rotation = 0;
                }
            }
        }
        MouseArea {
            id: buttonMouse
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            cursorShape: root.isSearching ? Qt.WaitCursor : Qt.PointingHandCursor
            onClicked: root.startSearch()
        }
    }
}
