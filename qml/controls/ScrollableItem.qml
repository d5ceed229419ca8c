// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import UI 1.0

// A clipped scroll view with a thin flat bar.
ScrollView {
    id: root

    property real thickness: 10 * UI.ppp
    readonly property bool scrollbarVisible: flickableItem
                                             && flickableItem.contentHeight > viewport.height

    frameVisible: false
    horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOff
    clip: true

    style: ScrollViewStyle {
        transientScrollBars: false
        handleOverlap: 10
        corner: null
        incrementControl: null
        decrementControl: null
        frame: null
        scrollBarBackground: Rectangle {
            implicitWidth: root.thickness
            implicitHeight: root.thickness
            color: "#dfdfdf"
        }
        handle: Rectangle {
            implicitWidth: root.thickness
            implicitHeight: 30
            color: "#d1d7e9"
        }
    }
}
