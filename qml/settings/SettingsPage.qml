// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6

// Placeholder until the settings page is built.
Item {
    id: root
}
