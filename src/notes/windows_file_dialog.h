// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tallyleaf::windowsfiledialog {

// The system's Open and Save dialogs on Windows, run the way a Windows
// program runs them: owned by the program's window, which the dialog itself
// disables while it is open and enables again before it closes, so that the
// window is active and has the keyboard again once the dialog is gone.
//
// Qt's own native dialogs block the window through Qt's modality instead,
// and enable it again only after the dialog is gone: at that moment there
// is no window to activate, and under Wine with a window manager the
// keyboard then reaches nothing until the user clicks the window.

/// True where these dialogs are used: Windows, with the windows platform
/// (the offscreen platform's windows are no system windows to own a dialog).
bool available();

/// The file the user picks to open, shown with the "Text files" filter; none
/// when the dialog is cancelled.
std::optional<QString> chooseFileToOpen(QWidget *parent, const QString &filterName, const QString &patterns);

/// The file the user names to save to, starting with `suggestedName`; none
/// when the dialog is cancelled. Replacing a file that exists is asked first.
std::optional<QString> chooseSaveLocation(QWidget *parent, const QString &suggestedName);

} // namespace tallyleaf::windowsfiledialog
