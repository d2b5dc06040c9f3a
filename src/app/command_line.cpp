// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tallyleaf {

namespace {

constexpr int UsageErrorStatus = 2;

/// One option of the command line, as --help lists it.
struct OptionHelp {
    const char *names;
    const char *description;
};

/// What --help lists; the manual page's synopsis and options say the same,
/// and a test holds the two together.
constexpr OptionHelp Options[] = {
    {"-h, --help", "Displays this help and exits."},
    {"-v, --version", "Displays version information and exits."},
    {"--", "Ends the options: a FILE after it may start with a dash."},
};

QString usageLine()
{
    return QStringLiteral("Usage: tallyleaf [--help] [--version] [--] [FILE]\n");
}

QString helpText()
{
    QString text = usageLine();
    text += QStringLiteral("Calculator notepad: a note of arithmetic with the value of every line beside it.\n"
                           "\nOptions:\n");
    constexpr int Column = 16;
    for (const OptionHelp &option : Options)
        text += QStringLiteral("  %1%2\n").arg(QLatin1String(option.names), -Column).arg(QLatin1String(option.description));
    text += QStringLiteral("\nArguments:\n  %1The note to open, UTF-8 text.\n").arg(QStringLiteral("FILE"), -Column);
    return text;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-") {
            files << argument;
        } else if (argument == u"--") {
            optionsEnded = true;
        } else if (argument == u"-h" || argument == u"--help") {
            help = true;
        } else if (argument == u"-v" || argument == u"--version") {
            version = true;
        } else {
            // A word after one dash is one option, as the toolkit's own
            // options are written, never a row of single letters.
            CommandLine result;
            result.exitStatus = UsageErrorStatus;
            result.error = QStringLiteral("tallyleaf: unknown option '%1'\n"
                                          "tallyleaf: to open a file whose name starts with '-', put '--' before it\n")
                               .arg(argument)
                + usageLine();
            return result;
        }
    }

    CommandLine result;
    if (help) {
        result.exitStatus = 0;
        result.output = helpText();
        return result;
    }
    if (version) {
        result.exitStatus = 0;
        result.output = QStringLiteral("tallyleaf %1\n").arg(QCoreApplication::applicationVersion());
        return result;
    }
    if (files.isEmpty())
        return result;
    result.file = QFileInfo(files.first()).absoluteFilePath();
    if (files.size() > 1) {
        result.error = QStringLiteral("tallyleaf: %1 files given; opening only the first, %2\n")
                           .arg(files.size())
                           .arg(files.first());
    }
    return result;
}

} // namespace tallyleaf
