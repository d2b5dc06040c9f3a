// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QApplication;
class QIcon;

namespace tallyleaf {

/// The program's name and version, for the command line and the window.
void setApplicationIdentity();

/// The program's icon in every size it is drawn at.
QIcon applicationIcon();

/// Gives the application its fixed light theme, derived from the seed blue
/// and the same whatever the desktop's light or dark preference, its name,
/// and the en_US locale for number text, and its window icon.
void applyAppTheme(QApplication &app);

} // namespace tallyleaf
