// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6

// Placeholder until the update dialog is built.
Item {
    id: root
    visible: false
    function show() { visible = true; }
}
