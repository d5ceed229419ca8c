// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtQuick.Window 2.2
import UI 1.0
import "../js/colors.js" as Colors
import "../js/icons.js" as Icons
import "../js/util.js" as Util

// A caption with a search field and a drop-down of matches. Focusing the field empties it and
// opens the list; every change of the text asks for matches (searched); a click on a row
// picks it (optionSelected). Leaving without a pick shows the last taken text again.
FocusScope {
    id: root

    property var options: []
    // A line the drop-down shows instead of the options while it has none to give (such as
    // "loading…"); it cannot be picked.
    property string status: ""
    readonly property var shownRows: status !== "" ? [status] : options
    property alias inputText: field.takenText
    property string labelText
    property bool inSearch: false
    property string placeholder: ""
    property int dropdownMaximumHeight: 160 * UI.ppp
    property int dropdownItemHeight: 20 * UI.ppp
    property int buttonWidth: 50
    readonly property bool dropdownVisible: popup.visible
    // Where the drop-down and its rows lie on the screen, for the window walk.
    readonly property rect dropdownRect: Qt.rect(popup.x, popup.y, popup.width, popup.height)

    signal searched(string lookup)
    signal optionSelected(int index)

    function setText(text) {
        field.takenText = text;
    }

    // The main window (its id in the enclosing context) when there is one.
    function host() {
        return (typeof window !== "undefined" && window && window.setModalWindow) ? window : null;
    }

    function contentHeight() {
        return Math.max(1, shownRows ? shownRows.length : 0) * dropdownItemHeight;
    }

    // Under the field when the list fits there within the main window, or when it fits
    // neither under nor above; else above it.
    function dropdownGeometry() {
        var border = 1 * UI.ppp;
        var height = Math.min(dropdownMaximumHeight, contentHeight() + 2 * border);
        var pos = Util.getAbsolutePosition(UI, button);
        var above = pos.y - UI.y;
        var below = UI.height - above - button.height;
        var y = (height <= below || height > above) ? pos.y + button.height : pos.y - height;
        return Qt.rect(pos.x, y, button.width, height);
    }

    function show() {
        var r = dropdownGeometry();
        popup.x = r.x;
        popup.y = r.y;
        popup.width = r.width;
        popup.height = r.height;
        if (!popup.visible)
            popup.show();
        var h = host();
        if (h) {
            // The field stays usable while the list is open: the overlay spares both.
            var at = Util.getAbsolutePosition(UI, button);
            var top = Math.min(r.y, at.y);
            var bottom = Math.max(r.y + r.height, at.y + button.height);
            h.setModalWindow(root, Qt.rect(r.x, top, r.width, bottom - top));
        }
    }

    // Called by the main window's overlay too: the edit ends with the list.
    function hide() {
        popup.hide();
        if (field.activeFocus)
            field.focus = false;
    }

    function finishEdit() {
        // An abandoned search shows the last taken text (the current place) again.
        inSearch = false;
        field.text = field.takenText;
        hide();
    }

    function pick(index) {
        if (status !== "" || !options || index < 0 || index >= options.length)
            return;
        field.takenText = options[index];
        optionSelected(index);
        finishEdit();
    }

    implicitWidth: 200 * UI.ppp
    implicitHeight: 27 * UI.ppp

    onShownRowsChanged: {
        scroller.contentY = 0;
        if (popup.visible)
            show();
    }
    onVisibleChanged: {
        if (!visible)
            hide();
    }
    Component.onDestruction: popup.hide()

    Text {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: UI.fontSize(16 * UI.ppp)
        color: Colors.Label.Blue
        text: root.labelText
    }

    Rectangle {
        id: button
        objectName: "field"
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
            onPressed: field.forceActiveFocus()
        }

        TextInput {
            id: field
            // The text last taken (a pick, or the current place set from outside); the
            // input's own text runs ahead of it while the user types.
            property string takenText
            objectName: "input"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 5 * UI.ppp
            anchors.right: icon.left
            anchors.rightMargin: 2 * UI.ppp
            horizontalAlignment: TextInput.AlignHCenter
            font.pixelSize: 12 * UI.ppp
            color: Colors.Label.Grey
            selectByMouse: true
            clip: true
            onTakenTextChanged: {
                if (!root.inSearch)
                    text = takenText;
            }
            onActiveFocusChanged: {
                if (activeFocus && !root.inSearch) {
                    root.inSearch = true;
                    root.show();
                    // Emptying the field searches for the empty text: the first cities.
                    if (text === "")
                        root.searched("");
                    else
                        text = "";
                } else if (!activeFocus && root.inSearch) {
                    root.finishEdit();
                }
            }
            onTextChanged: {
                if (!root.inSearch)
                    return;
                if (!popup.visible)
                    root.show();
                root.searched(text);
            }
            onAccepted: root.finishEdit()
        }

        Text {
            anchors.fill: field
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 12 * UI.ppp
            color: Colors.Label.Grey
            opacity: 0.7
            text: root.placeholder
            visible: !field.activeFocus && field.text === ""
        }

        Icon {
            id: icon
            anchors.right: parent.right
            anchors.rightMargin: 8 * UI.ppp
            anchors.verticalCenter: parent.verticalCenter
            icon: root.inSearch ? Icons.FontAwesome.Times : ""
            size: 14 * UI.ppp
            iconColor: Colors.Label.Grey

            MouseArea {
                anchors.fill: parent
                anchors.margins: -4 * UI.ppp
                enabled: root.inSearch
                cursorShape: Qt.PointingHandCursor
                onClicked: root.finishEdit()
            }
        }
    }

    Window {
        id: popup
        objectName: "dropdown"
        // A pop-up window grabs the keyboard, and typing must go on in the field while the
        // list is open: elsewhere an ordinary frameless window that never takes the focus.
        flags: (platform === "win" ? Qt.Popup : Qt.Tool | Qt.WindowStaysOnTopHint)
               | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus
        modality: Qt.NonModal
        color: Colors.Background.Lighter
        // However the list went away, the main window's overlay goes with it, or it eats the
        // next click.
        onVisibleChanged: {
            if (!visible) {
                var h = root.host();
                if (h)
                    h.enableModalOverlay(false);
            }
        }

        Rectangle {
            anchors.fill: parent
            color: Colors.Background.Lighter
            border.width: 1 * UI.ppp
            border.color: "#c1c6d1"

            Flickable {
                id: scroller
                anchors.fill: parent
                anchors.margins: parent.border.width
                contentWidth: width
                contentHeight: list.height
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: list
                    width: scroller.width
                    Repeater {
                        model: root.shownRows
                        delegate: Rectangle {
                            width: list.width
                            height: root.dropdownItemHeight
                            color: rowMouse.containsMouse ? Colors.Background.Light : "transparent"
                            Text {
                                anchors.centerIn: parent
                                width: parent.width - 6 * UI.ppp
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideRight
                                font.pixelSize: 12 * UI.ppp
                                color: Colors.Label.Grey
                                font.italic: root.status !== ""
                                text: modelData
                            }
                            MouseArea {
                                id: rowMouse
                                objectName: "option" + index
                                anchors.fill: parent
                                enabled: root.status === ""
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: root.pick(index)
                            }
                        }
                    }
                }
            }
        }
    }
}
