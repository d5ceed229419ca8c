// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QRect>

namespace ui {

// Moves and, if it must, shrinks a window rectangle r (without its frame) so that the window
// and its frame lie inside the available desktop area.
QRect keepOnDesktop(QRect r, const QRect& available, const QMargins& frame);

} // namespace ui
