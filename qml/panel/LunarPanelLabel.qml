// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0

// The panel's text style; the glyph family comes first so zodiac signs never fall back to
// colour emoji.
Text {
    color: "white"
    font.family: "Quillaret, PT Sans, Open Sans, Helvetica"
    font.pixelSize: UI.fontSize(14 * UI.ppp)
    font.weight: Font.Normal
    renderType: Text.NativeRendering
}
