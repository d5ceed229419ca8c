// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtQuick.Window 2.2
import Astro 1.0
import UI 1.0
import Geo 1.0
import Global 1.0
import "controls"
import "panel"
import "texts"
import "calendar"
import "settings"
import "update"
import "js/colors.js" as Colors

// The main window: the lunar panel at the left, the pages and their switcher at the right.
Rectangle {
    id: window

    readonly property real ppp: UI.ppp
    // When the keyboard focus falls back to the window itself (a control gave it up), the
    // panel takes it, so its keys keep working.
    readonly property Item focusedItem: Window.activeFocusItem
    // The open drop-down: an item or a window, anything with hide().
    property var modalWindow: null

    function setModalWindow(item, rect) {
        modalWindow = item;
        if (rect) {
            // Clamped: a drop-down reaching past the window would give negative strips.
            var left = Math.max(0, rect.x - UI.x);
            var top = Math.max(0, rect.y - UI.y);
            overlayLeft.width = Math.min(window.width, left);
            overlayTop.height = Math.min(window.height, top);
            overlayRight.width = Math.max(0, window.width - (rect.x - UI.x + rect.width));
            overlayBottom.height = Math.max(0, window.height - (rect.y - UI.y + rect.height));
        }
        enableModalOverlay(true);
    }

    function enableModalOverlay(value) {
        var strips = [overlayLeft, overlayTop, overlayRight, overlayBottom];
        for (var i = 0; i < strips.length; ++i)
            strips[i].enabled = value;
        if (!value) {
            overlayLeft.width = 0;
            overlayRight.width = 0;
            overlayTop.height = 0;
            overlayBottom.height = 0;
        }
    }

    function closeModalWindow() {
        enableModalOverlay(false);
        var item = modalWindow;
        modalWindow = null;
        if (item)
            item.hide();
    }

    function showPage(index) {
        pageSwitcher.select(index);
    }

    color: Colors.Background.DarkMetal
    Keys.onPressed: moonPanel.handleKey(event)

    // A press outside any control takes the keyboard focus from a field, so the panel's
    // keys work again; the press itself goes on to whatever lies below.
    MouseArea {
        anchors.fill: parent
        onPressed: {
            moonPanel.forceActiveFocus();
            mouse.accepted = false;
        }
    }

    Shortcut { sequence: "Ctrl+1"; onActivated: window.showPage(0) }
    Shortcut { sequence: "Ctrl+2"; onActivated: window.showPage(1) }
    Shortcut { sequence: "Ctrl+3"; onActivated: window.showPage(2) }


    Item {
        id: layout
        anchors.fill: parent
        anchors.margins: Math.round(20 * UI.ppp)

        PanelShadow { target: moonPanel }
        PanelShadow { target: pageArea }

        LunarPanel {
            id: moonPanel
            objectName: "moonPanel"
            focus: true
            width: 294 * UI.ppp
            height: parent.height
        }

        Rectangle {
            id: pageArea
            anchors.left: moonPanel.right
            anchors.leftMargin: 20 * UI.ppp
            anchors.right: parent.right
            height: parent.height
            color: Colors.Background.LightSilver

            // The pages, each created when first shown and kept afterwards.
            Item {
                id: pages
                property int currentIndex: pageSwitcher.selectedIndex
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.right: pageSwitcher.left
                onCurrentIndexChanged: {
                    pageFade.restart();
                    UI.testReport("page", currentIndex);
                }

                NumberAnimation {
                    id: pageFade
                    target: pages
                    property: "opacity"
                    from: 0.0
                    to: 1.0
                    duration: 200
                    easing.type: Easing.InOutQuad
                }

                Loader {
                    id: textsPage
                    anchors.fill: parent
                    visible: pages.currentIndex === 0
                    active: visible || status !== Loader.Null
                    sourceComponent: TextsPage { entry: moonPanel.entry }
                }
                Loader {
                    id: calendarPage
                    anchors.fill: parent
                    visible: pages.currentIndex === 1
                    active: visible || status !== Loader.Null
                    sourceComponent: CalendarPage {
                        model: Session.calendar
                        searchModel: Session.search
                        onDateTimeSelected: Session.panel.jumpTo(value)
                    }
                }
                Loader {
                    id: settingsPage
                    anchors.fill: parent
                    visible: pages.currentIndex === 2
                    active: visible || status !== Loader.Null
                    sourceComponent: SettingsPage {}
                }
            }

            PageSwitcher {
                id: pageSwitcher
                anchors.right: parent.right
                width: 50 * UI.ppp
                height: parent.height
            }
        }
    }

    // The modal overlay: while a drop-down is open, a press anywhere else closes it and
    // reaches nothing below.
    MouseArea {
        id: overlayLeft
        objectName: "overlayLeft"
        enabled: false
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 0
        onPressed: window.closeModalWindow()
    }
    MouseArea {
        id: overlayTop
        objectName: "overlayTop"
        enabled: false
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 0
        onPressed: window.closeModalWindow()
    }
    MouseArea {
        id: overlayRight
        objectName: "overlayRight"
        enabled: false
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 0
        onPressed: window.closeModalWindow()
    }
    MouseArea {
        id: overlayBottom
        objectName: "overlayBottom"
        enabled: false
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 0
        onPressed: window.closeModalWindow()
    }

    // Not in a build without the self-updater: nothing to offer, nothing to check.
    Loader {
        id: updateDialog
        anchors.fill: parent
        z: 1000
        active: updaterBuilt
        sourceComponent: UpdateDialog {}
    }

    function reportWindow() {
        UI.testReport("window", { ppp: UI.ppp, width: width, height: height });
    }

    Connections {
        target: UI
        function onPppChanged() { window.reportWindow(); }
    }

    // Showing a drop-down's window can move the focus to the window for a moment; the field
    // that opened it keeps the keyboard then, so only an idle window hands it to the panel.
    function reclaimFocus() {
        if (!window.modalWindow && focusedItem && focusedItem === window.parent)
            moonPanel.forceActiveFocus();
    }

    onFocusedItemChanged: {
        // Not from inside the focus change itself: the window would undo it.
        if (focusedItem && focusedItem === window.parent && !window.modalWindow)
            Qt.callLater(window.reclaimFocus);
    }

    Component.onCompleted: reportWindow()
}
