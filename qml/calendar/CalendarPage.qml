// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6

// Placeholder until the calendar page is built.
Item {
    id: root
    property var model: null
    property var searchModel: null
    signal dateTimeSelected(date value)
}
