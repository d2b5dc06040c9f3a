// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QSize>
#include <QString>

namespace tallyleaf::theme {

// The program's fixed light theme. Every colour is ARGB.
inline const QColor seed = QColor::fromRgba(0xFF2A5CAA);
inline const QColor screenBackground = QColor::fromRgba(0xFFF2F4F8);
inline const QColor onSurface = QColor::fromRgba(0xFF1A1C1E);
inline const QColor card = QColor::fromRgba(0xFFFFFFFF);
inline const QColor cardShadow = QColor::fromRgba(0x14000000);
inline const QColor gutterText = QColor::fromRgba(0xFF94A3B8);
inline const QColor resultsBorder = QColor::fromRgba(0xFFE2E8F0);
inline const QColor resultText = QColor::fromRgba(0xFF64748B);
inline const QColor errorText = QColor::fromRgba(0xFFB91C1C);
inline const QColor darkBlue = QColor::fromRgba(0xFF1E3A6D);
inline const QColor paleBlue = QColor::fromRgba(0xFFE7EDF8);
inline const QColor nearBlack = QColor::fromRgba(0xFF0F172A);
inline const QColor dotInactive = QColor::fromRgba(0xFFCBD5E1);
inline const QColor dimLayer = QColor::fromRgba(0x30000000);
inline const QColor selection = QColor::fromRgba(0xFFC9D8F2);
// The dark surface of tooltips and the notice, and its text.
inline const QColor inverseSurface = QColor::fromRgba(0xFF2F3033);
inline const QColor inverseOnSurface = QColor::fromRgba(0xFFF1F0F4);
inline const QColor paletteShadow = QColor::fromRgba(0x40000000);
// The side menu's rows under the pointer and pressed, and its cast shadow.
inline const QColor menuRowHover = QColor::fromRgba(0xFFDCE5F4);
inline const QColor menuRowPressed = QColor::fromRgba(0xFFCCD9EE);
inline const QColor menuShadow = QColor::fromRgba(0x38000000);
// The note's scroll bar handle, at rest and under the pointer.
inline const QColor scrollHandle = dotInactive;
inline const QColor scrollHandleHover = gutterText;
// The seed laid over the top bar's buttons under the pointer and pressed
// (alpha out of 255).
inline constexpr int BarButtonHoverAlpha = 20;
inline constexpr int BarButtonPressedAlpha = 41;

/// The window's size when the program starts, in logical pixels.
inline constexpr QSize WindowSize {600, 820};
/// The text size of the program's ordinary text, in pixels.
inline constexpr int TextPixels = 14;

/// `over` laid on `base` with opacity `amount` (0 to 1), channel by channel.
QColor blend(const QColor &base, const QColor &over, qreal amount);

/// Style sheets built from the colours above.
namespace sheets {

/// A round top bar button: transparent, tinted with the seed under the pointer.
QString barButton();
/// The notice at the bottom of the window.
QString notice();
/// The note's slim vertical scroll bar, its handle drawn only when
/// `scrollable`.
QString noteScrollBar(bool scrollable);
/// A flat text button in the seed colour, as the help dialog's "Close".
QString textButton();

} // namespace sheets

} // namespace tallyleaf::theme
