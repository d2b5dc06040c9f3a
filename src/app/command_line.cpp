#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace tallyleaf {

namespace {

constexpr int UsageErrorStatus = 2;

QString usageLine()
{
    return QStringLiteral("Usage: tallyleaf [--help] [--version] [FILE]\n");
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Calculator notepad: a note of arithmetic with the value of every line beside it."));
    // Its own help option: the parser's standard one also offers --help-all
    // with the toolkit's options, which this program does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help and exits."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The note to open, UTF-8 text."),
                                 QStringLiteral("[FILE]"));

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.exitStatus = UsageErrorStatus;
        result.error = QStringLiteral("tallyleaf: %1\n").arg(parser.errorText()) + usageLine();
        return result;
    }
    if (parser.isSet(help)) {
        result.exitStatus = 0;
        result.output = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.exitStatus = 0;
        result.output = QStringLiteral("tallyleaf %1\n").arg(QCoreApplication::applicationVersion());
        return result;
    }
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
