// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace tallyleaf {

/// Where the window's inside goes when the program starts, in device-
/// independent pixels: `preferred` at most, never larger than the screen's
/// `available` area less the desktop's `frame` around the window, never
/// smaller than `minimum`, and centred with its frame in the available area.
/// A window that cannot fit keeps its top left corner (caption, menu button)
/// on the screen.
QRect initialGeometry(const QRect &available, const QMargins &frame, QSize preferred, QSize minimum);

/// Gives the top-level `window` its starting geometry on its screen from
/// initialGeometry(). The frame is known only once the desktop has framed the
/// shown window, so the window is fitted again then, once.
void placeOnScreen(QWidget &window, QSize preferred);

} // namespace tallyleaf
