// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtQuick.Window 2.2
import UI 1.0
import "../js/colors.js" as Colors
import "../js/icons.js" as Icons
import "../js/util.js" as Util

// A caption with a field that opens a drop-down: a list of options, or in date mode a month
// calendar and an editable "MM/dd/yyyy" field. The drop-down is a window of its own, so it
// may reach past the page; while it is open the main window's overlay catches presses
// elsewhere and closes it.
FocusScope {
    id: root

    property var options: []
    property alias inputText: field.takenText
    property int defaultIndex: 0
    property int selectedIndex: -1
    property string labelText
    property date inputDate: new Date()
    property bool isDate: false
    property string placeholder: ""
    property int dropdownMaximumHeight: 160 * UI.ppp
    property int dropdownItemHeight: 20 * UI.ppp
    property int buttonWidth: 50
    readonly property bool dropdownVisible: popup.visible
    // The main window on the screen: the drop-down is placed and kept within it.
    property rect boundsRect: Qt.rect(UI.x, UI.y, UI.width, UI.height)
    // Where the drop-down lies on the screen, for tests and the walk.
    readonly property rect dropdownRect: Qt.rect(popup.x, popup.y, popup.width, popup.height)

    signal optionSelected(int index)
    // Return in the field: the date is taken, and the owner may act on it.
    signal accepted()

    // The main window (its id in the enclosing context) when there is one; tests provide
    // their own stand-in with the same two functions.
    function host() {
        return (typeof window !== "undefined" && window && window.setModalWindow) ? window : null;
    }

    function show() {
        if (popup.visible)
            return;
        if (isDate)
            calendar.shownMonth = Util.addMonths(inputDate, 0);
        var r = dropdownGeometry();
        popup.x = r.x;
        popup.y = r.y;
        popup.width = r.width;
        popup.height = r.height;
        popup.show();
        // Showing the pop-up may move the keyboard focus for a moment; typing belongs to
        // the date field.
        if (isDate)
            Qt.callLater(root.refocus);
        var h = host();
        if (h)
            h.setModalWindow(root, r);
    }

    // Called by the main window's overlay as well: whoever closes the drop-down, the overlay
    // goes off with it (see the pop-up's visibility below).
    function hide() {
        popup.hide();
    }

    function refocus() {
        if (popup.visible && isDate && !field.activeFocus)
            field.forceActiveFocus();
    }

    function toggle() {
        if (popup.visible)
            hide();
        else
            show();
    }

    // Takes what was typed into the date field, as Return or leaving the field would.
    function acceptInput() {
        if (isDate && field.text !== field.takenText)
            field.takenText = field.text;
    }

    function contentHeight() {
        if (isDate)
            return calendar.height;
        return Math.max(1, options ? options.length : 0) * dropdownItemHeight;
    }

    // The drop-down's screen rectangle: under the field when it fits there within the main
    // window, or when it fits neither under nor above; else above the field. At least as
    // wide as its content and kept inside the main window.
    function dropdownGeometry() {
        var border = 1 * UI.ppp;
        var height = Math.ceil(Math.min(dropdownMaximumHeight, contentHeight() + 2 * border));
        var width = Math.ceil(isDate ? Math.max(button.width, calendar.width + 2 * border) : button.width);
        var pos = Util.getAbsolutePosition(UI, button);
        var bounds = boundsRect;
        var above = pos.y - bounds.y;
        var below = bounds.height - above - button.height;
        var y = (height <= below || height > above) ? pos.y + button.height : pos.y - height;
        var x = pos.x;
        if (bounds.width > 0) {
            x = Math.min(x, bounds.x + bounds.width - width);
            x = Math.max(x, bounds.x);
        }
        return Qt.rect(Math.round(x), Math.round(y), width, height);
    }

    function selectOption(index) {
        selectedIndex = index;
        hide();
        optionSelected(index);
    }

    function selectDate(day) {
        // The clicked day with the clock time the control had.
        var t = inputDate;
        inputDate = new Date(day.getFullYear(), day.getMonth(), day.getDate(),
                             t.getHours(), t.getMinutes(), 0, 0);
        hide();
    }

    function showSelected() {
        if (!isDate && options && selectedIndex >= 0 && selectedIndex < options.length)
            field.takenText = options[selectedIndex];
    }

    implicitWidth: 200 * UI.ppp
    implicitHeight: 27 * UI.ppp

    onOptionsChanged: {
        var count = options ? options.length : 0;
        if (selectedIndex < 0 || selectedIndex >= count)
            selectedIndex = count > 0 ? defaultIndex : -1;
        showSelected();
    }
    onSelectedIndexChanged: showSelected()
    onInputDateChanged: {
        if (isDate)
            field.takenText = Util.formatDate(inputDate);
    }
    onInputTextChanged: {
        if (field.text !== field.takenText)
            field.text = field.takenText;
        if (!isDate)
            return;
        var d = Util.parseDate(field.takenText, false);
        if (isNaN(d.getTime())) {
            // Nothing sensible typed: the current time, which the field then shows.
            inputDate = new Date();
            field.takenText = Util.formatDate(inputDate);
        } else if (!Util.sameDay(d, inputDate)) {
            inputDate = d;
        }
    }
    onIsDateChanged: {
        if (isDate)
            field.takenText = Util.formatDate(inputDate);
    }
    onVisibleChanged: {
        if (!visible)
            hide();
    }
    Component.onCompleted: {
        if (isDate)
            field.takenText = Util.formatDate(inputDate);
        else
            showSelected();
    }
    Component.onDestruction: hide()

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

        TextInput {
            id: field
            objectName: "input"
            // The text last taken (by selection, Return or leaving the field); the input's own
            // text runs ahead of it while the user types.
            property string takenText
            anchors.centerIn: parent
            width: parent.width - 10 * UI.ppp
            horizontalAlignment: TextInput.AlignHCenter
            font.pixelSize: 12 * UI.ppp
            color: Colors.Label.Grey
            readOnly: !root.isDate
            enabled: root.isDate
            selectByMouse: true
            clip: true
            // Return takes the date and closes; leaving the field only takes it (the focus
            // may leave because a pop-up appeared).
            onEditingFinished: root.acceptInput()
            onAccepted: {
                root.acceptInput();
                root.hide();
                root.accepted();
            }
        }

        Text {
            anchors.fill: field
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12 * UI.ppp
            color: Colors.Label.Grey
            text: root.placeholder
            visible: root.selectedIndex === -1 && !root.isDate && !field.activeFocus
        }

        Icon {
            anchors.right: parent.right
            anchors.rightMargin: 8 * UI.ppp
            anchors.verticalCenter: parent.verticalCenter
            icon: Icons.FontAwesome.CaretDown
            size: 18 * UI.ppp
            iconColor: Colors.Label.Grey
        }

        // Above the text input: a click on the field always opens or closes the drop-down.
        MouseArea {
            id: buttonMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: root.isDate ? Qt.IBeamCursor : Qt.PointingHandCursor
            onClicked: {
                root.forceActiveFocus();
                if (root.isDate) {
                    // Ready for a new date to be typed over the old one.
                    field.forceActiveFocus();
                    field.selectAll();
                }
                root.toggle();
            }
        }
    }

    Window {
        id: popup
        objectName: "dropdown"
        flags: Qt.Popup | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus
        modality: Qt.NonModal
        color: Colors.Background.Lighter
        // Whatever hid the drop-down (a choice, Return, a second click, the overlay, the
        // window manager), the main window's overlay must go with it, or it eats the next
        // click.
        onVisibleChanged: {
            if (!visible) {
                var h = root.host();
                if (h)
                    h.enableModalOverlay(false);
            }
        }
        onActiveChanged: {
            if (!active && visible)
                hide();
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
                contentHeight: root.isDate ? calendar.height : list.height
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: list
                    visible: !root.isDate
                    width: scroller.width
                    Repeater {
                        model: root.isDate ? [] : root.options
                        delegate: Rectangle {
                            width: list.width
                            height: root.dropdownItemHeight
                            color: rowMouse.containsMouse ? Colors.Background.Light : "transparent"
                            Text {
                                anchors.centerIn: parent
                                font.pixelSize: 12 * UI.ppp
                                color: Colors.Label.Grey
                                text: modelData
                            }
                            MouseArea {
                                id: rowMouse
                                objectName: "option" + index
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: root.selectOption(index)
                            }
                        }
                    }
                }

                DatePicker {
                    id: calendar
                    visible: root.isDate
                    width: 200 * UI.ppp
                    height: 150 * UI.ppp
                    selectedDate: root.inputDate
                    onClicked: root.selectDate(day)
                }
            }
        }
    }
}
