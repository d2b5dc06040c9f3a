/*
 * Gives the editor's colours as inline constants, so source files that include them share one
 * object per colour and nothing can change a colour at run time.
 */
#pragma once

#include <QColor>

namespace tallyleaf::theme {

// The program's fixed light theme. Every colour is ARGB.
inline const QColor seed = QColor::fromRgba(0xFF2A5CAA);
inline const QColor screenBackground = QColor::fromRgba(0xFFF2F4F8);
inline const QColor onSurface = QColor::fromRgba(0xFF1A1C1E);
inline const QColor card = QColor::fromRgba(0xFFFFFFFF);
// fromRgba keeps the alpha byte: 0x14 is 20 of 255, so this black is about 8% opaque.
inline const QColor cardShadow = QColor::fromRgba(0x14000000);
inline const QColor gutterText = QColor::fromRgba(0xFF94A3B8);
inline const QColor resultsBorder = QColor::fromRgba(0xFFE2E8F0);
inline const QColor resultText = QColor::fromRgba(0xFF64748B);
inline const QColor errorText = QColor::fromRgba(0xFFB91C1C);
inline const QColor darkBlue = QColor::fromRgba(0xFF1E3A6D);
inline const QColor paleBlue = QColor::fromRgba(0xFFE7EDF8);
inline const QColor nearBlack = QColor::fromRgba(0xFF0F172A);
inline const QColor dotInactive = QColor::fromRgba(0xFFCBD5E1);
// Alpha 0x30 is 48 of 255, about 19% opaque.
inline const QColor dimLayer = QColor::fromRgba(0x30000000);
inline const QColor selection = QColor::fromRgba(0xFFC9D8F2);

} // namespace tallyleaf::theme
