// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tallyleaf {

/// What the window program's command line asks for.
struct CommandLine {
    /// Set when the program ends without a window (help, version, a usage
    /// error): the status it exits with.
    std::optional<int> exitStatus;
    /// Text for standard output and standard error, each empty or ending in
    /// a line feed.
    QString output;
    QString error;
    /// The note to open at start, made absolute.
    std::optional<QString> file;
    /// The toolkit's own options that were given, with their values, to be
    /// passed on to it; never a word after "--".
    QStringList toolkitArguments;
    /// The platform that -platform names, if given.
    std::optional<QString> platform;
};

/// Reads `arguments` (the program's name first): `[FILE]`, `--help`,
/// `--version`, and the toolkit's own options. An unknown option, or one of
/// the toolkit's without its value, is a usage error with status 2; of
/// several files the first is opened and standard error says so. Needs an
/// application object for the program's name and version, but no display.
CommandLine parseCommandLine(const QStringList &arguments);

} // namespace tallyleaf
