// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>

namespace tallyleaf::fonts {

/// The note's line height as a multiple of the font size.
inline constexpr double NoteLineHeight = 1.45;

/// Registers the program's text font once: the sans-serif faces that ship
/// inside the program, a regular and a medium one, with line metrics that
/// give every line 1.45 times the font size. The keypad's command symbols
/// come from the regular face on every platform, in either weight.
void ensureLoaded();

/// The text font at `pixelSize`; the platform's default family if the
/// embedded one could not be registered. QFont::Medium gives medium().
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

/// `base` drawn in the medium face (weight 500): the keypad's labels, the
/// menu's rows, the help dialog's heading. The face is asked for by its own
/// family name, so the regular face never stands in for it.
QFont medium(QFont base);

/// The family the medium face registered as (the regular family when it
/// could not be registered).
QString mediumFamily();

/// A copy of the TrueType font `ttf` named `family`, whose ascent, descent
/// and line gap are rescaled so that one line is `lineHeight` em high, with
/// the extra space shared between ascent and descent in their proportion,
/// and whose style is named `style`. No value (an empty array) when `ttf` is
/// not a TrueType font it can read.
QByteArray withLineHeight(const QByteArray &ttf, double lineHeight, const QString &family,
                          const QString &style = QStringLiteral("Regular"));

} // namespace tallyleaf::fonts
