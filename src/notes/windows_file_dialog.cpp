// SPDX-License-Identifier: GPL-3.0-or-later
#include "notes/windows_file_dialog.h"

#include <QDir>
#include <QGuiApplication>
#include <QWidget>

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <commdlg.h>

#include <vector>
#endif

namespace tallyleaf::windowsfiledialog {

#ifdef Q_OS_WIN

namespace {

/// Room for the longest path Windows allows.
constexpr std::size_t PathUnits = 32768;

std::optional<QString> run(QWidget *parent, bool save, const QString &filter, const QString &suggestedName)
{
    std::vector<wchar_t> file(PathUnits, L'\0');
    suggestedName.left(qsizetype(PathUnits) - 1).toWCharArray(file.data());
    // The filter is pairs of a name and its patterns, each ended by a NUL,
    // and one more NUL after the last pair.
    std::vector<wchar_t> filterUnits(std::size_t(filter.size()) + 2, L'\0');
    filter.toWCharArray(filterUnits.data());

    OPENFILENAMEW dialog {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
    dialog.lpstrFilter = filter.isEmpty() ? nullptr : filterUnits.data();
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = DWORD(file.size());
    dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                   (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    if (!(save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog)))
        return std::nullopt;
    // The same form of path as Qt's dialogs give.
    return QDir::fromNativeSeparators(QString::fromWCharArray(file.data()));
}

} // namespace

bool available()
{
    return QGuiApplication::platformName() == QLatin1String("windows");
}

std::optional<QString> chooseFileToOpen(QWidget *parent, const QString &filterName, const QString &patterns)
{
    // "*.txt *.md" as Windows lists patterns: "*.txt;*.md".
    QString filter = filterName + QStringLiteral(" (") + patterns + u')';
    filter += QChar(0) + QString(patterns).replace(u' ', u';') + QChar(0);
    return run(parent, false, filter, QString());
}

std::optional<QString> chooseSaveLocation(QWidget *parent, const QString &suggestedName)
{
    return run(parent, true, QString(), suggestedName);
}

#else

bool available()
{
    return false;
}

std::optional<QString> chooseFileToOpen(QWidget *, const QString &, const QString &)
{
    return std::nullopt;
}

std::optional<QString> chooseSaveLocation(QWidget *, const QString &)
{
    return std::nullopt;
}

#endif

} // namespace tallyleaf::windowsfiledialog
