// SPDX-License-Identifier: AGPL-3.0-or-later
// Stands in for the interface in the window tests.
import QtQuick 2.6
import UI 1.0

Rectangle {
    id: root

    readonly property real ppp: UI.ppp
    readonly property string platformName: platform
    readonly property string resources: resourcePath

    color: "#151923"

    TextInput {
        objectName: "field"
        x: 100
        y: 100
        width: 200
        height: 30
        focus: true
        text: "moon"
    }
}
