// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0

// A soft shadow around target (a sibling drawn above it), from a pre-rendered nine-patch
// picture: nothing is blurred while the window runs. Scaled as a whole, so the shadow grows
// with the interface.
BorderImage {
    id: root

    property Item target: null
    // The picture's margin around the shadowed square, in its own pixels.
    readonly property real margin: 24

    x: target ? target.x - margin * UI.ppp : 0
    y: target ? target.y - margin * UI.ppp : 0
    width: target ? target.width / UI.ppp + 2 * margin : 0
    height: target ? target.height / UI.ppp + 2 * margin : 0
    scale: UI.ppp
    transformOrigin: Item.TopLeft
    source: resourcePath + "images/shadow.png"
    border { left: 36; top: 36; right: 36; bottom: 36 }
}
