// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QColor>
#include <QFont>
#include <QIcon>

namespace tallyleaf::icons {

// Code points of the Material Icons font that ships inside the program.
inline constexpr char16_t Menu = 0xe5d2;
inline constexpr char16_t Close = 0xe5cd;
inline constexpr char16_t Edit = 0xe3c9;
inline constexpr char16_t EditOff = 0xe950;
inline constexpr char16_t FolderOpen = 0xe2c8;
inline constexpr char16_t HelpOutline = 0xe8fd;
inline constexpr char16_t ExitToApp = 0xe879;

/// Outlined icons that the embedded font has only filled; the program draws
/// them on the font's 24-unit grid.
enum class Outline { NoteAdd, Save, SaveAs };

/// Registers the embedded icon font once; later calls do nothing.
void ensureLoaded();

/// The icon font at the given pixel size.
QFont font(int pixelSize);

/// One glyph of the icon font drawn as an icon, sharp at any device pixel ratio.
QIcon icon(char16_t glyph, const QColor &color);

/// One drawn outlined icon, sharp at any device pixel ratio.
QIcon icon(Outline shape, const QColor &color);

} // namespace tallyleaf::icons
