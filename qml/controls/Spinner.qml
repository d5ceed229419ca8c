// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0

// A ring of dots that fade one after another while something is being computed.
Item {
    id: root

    property int count: 8
    property real elementSize: 10 * UI.ppp
    property color elementColor: "#d42d88"
    // The timer runs only while the spinner can be seen, so an idle window does not
    // repaint ten times a second.
    readonly property bool running: visible && opacity > 0
    property int current: 0

    Repeater {
        id: dots
        model: root.count
        delegate: Rectangle {
            id: dot
            readonly property real angle: (index + 1) / root.count * 2 * Math.PI

            function fade() {
                fadeAnimation.restart();
            }

            x: Math.sin(angle) * root.width / 2 + root.width / 2 - root.elementSize / 2
            y: Math.cos(angle) * root.height / 2 + root.height / 2 - root.elementSize / 2
            width: root.elementSize
            height: root.elementSize
            radius: root.elementSize / 2
            color: root.elementColor
            border.width: 1 * UI.ppp
            border.color: "#a41d48"
            opacity: 0

            NumberAnimation {
                id: fadeAnimation
                target: dot
                property: "opacity"
                from: 1
                to: 0
                duration: 600
            }
        }
    }

    Timer {
        interval: 100
        repeat: true
        running: root.running
        onTriggered: {
            var dot = dots.itemAt(root.current);
            if (dot)
                dot.fade();
            root.current = (root.current + 1) % Math.max(1, root.count);
        }
    }
}
