// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <QCommandLineParser>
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

/// An option of the toolkit's own, which the program passes on to it.
struct ToolkitOption {
    const char *name;
    bool takesValue;
};

/// The options that the toolkit's application objects and their platforms
/// read from the command line.
constexpr ToolkitOption ToolkitOptions[] = {
    {"platform", true},    {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},    {"qwindowtitle", true},  {"session", true},
    {"style", true},       {"stylesheet", true},         {"display", true},       {"geometry", true},
    {"reverse", false},    {"widgetcount", false},       {"sync", false},         {"nograb", false},
    {"dograb", false},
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
    text += QStringLiteral("\nThe toolkit's own options, such as -platform NAME, -style NAME and -reverse,\n"
                           "are passed on to it.\n");
    return text;
}

/// A usage error: `problem`, the hint for file names that start with a
/// dash, and the usage.
CommandLine usageError(const QString &problem)
{
    CommandLine result;
    result.exitStatus = UsageErrorStatus;
    result.error = QStringLiteral("tallyleaf: %1\n"
                                  "tallyleaf: to open a file whose name starts with '-', put '--' before it\n")
                       .arg(problem)
        + usageLine();
    return result;
}

/// The name that the option word `argument` gives, as the parser reads it:
/// without its dashes and without a value after "=".
QString optionName(const QString &argument)
{
    return argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1).section(u'=', 0, 0);
}

/// The first word of `arguments` before "--" that names an option of
/// `names`, as it was written.
QString firstWordNaming(const QStringList &arguments, const QStringList &names)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--")
            break;
        if (argument.startsWith(u'-') && argument != u"-" && names.contains(optionName(argument)))
            return argument;
    }
    return QLatin1Char('-') + names.value(0);
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // A word after one dash is one option, as the toolkit's own options are
    // written, never a row of single letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    for (const ToolkitOption &option : ToolkitOptions) {
        QCommandLineOption known(QLatin1String(option.name));
        if (option.takesValue)
            known.setValueName(QStringLiteral("value"));
        parser.addOption(known);
    }

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return usageError(QStringLiteral("unknown option '%1'").arg(firstWordNaming(arguments, unknown)));
        // The only other failure: an option of the toolkit's at the end,
        // without the value it takes.
        QStringList valued;
        for (const ToolkitOption &option : ToolkitOptions) {
            if (option.takesValue)
                valued << QLatin1String(option.name);
        }
        const QString last = arguments.constLast();
        return usageError(QStringLiteral("option '%1' needs a value")
                              .arg(valued.contains(optionName(last)) ? last : firstWordNaming(arguments, valued)));
    }

    CommandLine result;
    if (parser.isSet(help)) {
        result.exitStatus = 0;
        result.output = helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.exitStatus = 0;
        result.output = QStringLiteral("tallyleaf %1\n").arg(QCoreApplication::applicationVersion());
        return result;
    }
    // The toolkit's options in the form it reads, each value as a word of
    // its own after the option.
    for (const ToolkitOption &option : ToolkitOptions) {
        const QString name = QLatin1String(option.name);
        if (!option.takesValue) {
            if (parser.isSet(name))
                result.toolkitArguments << QLatin1Char('-') + name;
            continue;
        }
        for (const QString &value : parser.values(name))
            result.toolkitArguments << QLatin1Char('-') + name << value;
    }
    // The toolkit reads the last one; an empty name asks for its default.
    if (const QStringList platforms = parser.values(QStringLiteral("platform"));
        !platforms.isEmpty() && !platforms.constLast().isEmpty())
        result.platform = platforms.constLast();

    const QStringList files = parser.positionalArguments();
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
