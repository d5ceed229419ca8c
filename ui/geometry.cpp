// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ui/geometry.h"

namespace ui {

QRect keepOnDesktop(QRect r, const QRect& available, const QMargins& frame)
{
    const QRect& v = available;
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();

    if (r.right() + frameWidth > v.right()) {
        r.moveLeft(r.left() - (r.right() + frameWidth - v.right()));
    }
    if (r.bottom() + frameHeight > v.bottom()) {
        r.moveTop(r.top() - (r.bottom() + frameHeight - v.bottom()));
    }

    if (r.left() > v.right() + 1 || r.left() - frame.left() < v.left()) {
        r.moveLeft(v.left() + frame.left());
    }
    if (r.top() > v.bottom() + 1 || r.top() - frame.top() < v.top()) {
        r.moveTop(v.top() + frame.top());
    }

    // Compared with the area's edges, not its size: a panel at the top or a screen left of
    // the primary one means the area does not start at 0.
    if (r.right() > v.right()) {
        r.setRight(v.right());
    }
    if (r.bottom() > v.bottom()) {
        r.setBottom(v.bottom());
    }

    if (r.width() + frameWidth > v.width()) {
        r.setWidth(v.width() - frameWidth);
    }
    if (r.height() + frameHeight > v.height()) {
        r.setHeight(v.height() - frameHeight);
    }
    return r;
}

} // namespace ui
