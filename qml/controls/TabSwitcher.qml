// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0
import "../js/colors.js" as Colors

// A row of captions with a sliding underline under the selected one.
Item {
    id: root

    property int selectedIndex: -1
    property int spacing: 20
    property int fontSize: UI.fontSize(21 * UI.ppp)
    property var names: []
    property Component captionItem: defaultCaption

    signal clicked(int index)

    implicitHeight: 20 * UI.ppp + 5 * UI.ppp + 10 * UI.ppp
    implicitWidth: row.width

    onNamesChanged: {
        if (!names || names.length === 0)
            selectedIndex = -1;
        else if (selectedIndex < 0 || selectedIndex >= names.length)
            selectedIndex = 0;
    }

    Component {
        id: defaultCaption
        Text {
            property bool selected: false
            property bool hovered: false
            font.family: "Arial"
            font.pixelSize: root.fontSize
            lineHeightMode: Text.FixedHeight
            lineHeight: 20 * UI.ppp
            height: 20 * UI.ppp
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            renderType: Text.NativeRendering
            color: selected ? "black" : (hovered ? "#555577" : Colors.Label.Grey)
            Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutSine } }
        }
    }

    Row {
        id: row
        spacing: 0
        Repeater {
            id: repeater
            model: root.names
            delegate: Item {
                id: cell
                property alias hovered: mouse.containsMouse
                readonly property real captionWidth: loader.item ? loader.item.implicitWidth : 0
                width: captionWidth + 2 * root.spacing
                height: 20 * UI.ppp

                Loader {
                    id: loader
                    anchors.centerIn: parent
                    sourceComponent: root.captionItem
                    onLoaded: {
                        item.text = Qt.binding(function () { return modelData; });
                        if (item.hasOwnProperty("selected"))
                            item.selected = Qt.binding(function () { return root.selectedIndex === index; });
                        if (item.hasOwnProperty("hovered"))
                            item.hovered = Qt.binding(function () { return mouse.containsMouse; });
                    }
                }

                MouseArea {
                    id: mouse
                    objectName: "tab" + index
                    x: root.spacing
                    width: cell.captionWidth
                    height: parent.height + 10 * UI.ppp
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        root.selectedIndex = index;
                        root.clicked(index);
                    }
                }
            }
        }
    }

    Rectangle {
        id: underline
        readonly property Item target: repeater.count > 0 && root.selectedIndex >= 0
                                       && root.selectedIndex < repeater.count
                                       ? repeater.itemAt(root.selectedIndex) : null
        anchors.bottom: parent.bottom
        height: 5 * UI.ppp
        color: Colors.Label.Blue
        opacity: root.selectedIndex === -1 || !target ? 0 : 1
        width: target ? target.captionWidth + 4 * UI.ppp : 0
        x: target ? target.x + root.spacing - 2 * UI.ppp : 0
        Behavior on x { NumberAnimation { duration: 300; easing.type: Easing.OutElastic; easing.amplitude: 0.2; easing.period: 4.0 } }
        Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.OutSine } }
    }
}
