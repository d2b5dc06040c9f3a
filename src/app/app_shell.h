#pragma once

class QApplication;

namespace tallyleaf {

/// Gives the application its fixed light theme, derived from the seed blue
/// and the same whatever the desktop's light or dark preference, its name,
/// and the en_US locale for number text.
void applyAppTheme(QApplication &app);

} // namespace tallyleaf
