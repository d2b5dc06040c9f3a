// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include <cstdlib>
#include <optional>
#include <vector>

#include "app/app_shell.h"
#include "app/command_line.h"
#include "app/tallyleaf_page.h"
#include "app/window_fit.h"
#include "console/console_text.h"
#include "style/theme.h"

namespace {

namespace console = tallyleaf::console;

// Without a display the toolkit would abort with a long message; say in one
// line what is missing and how to run the program anyway. A platform named
// on the command line needs no display of the desktop's.
bool displayAvailable(const tallyleaf::CommandLine &command)
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    return command.platform || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        || !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    Q_UNUSED(command);
    return true;
#endif
}

/// The command line the toolkit sees: the program's name and the toolkit's
/// own options. The note's file is read already, and a file after "--"
/// named like one of the toolkit's options stays a file.
class ToolkitArguments {
public:
    ToolkitArguments(const char *program, const QStringList &options)
    {
        m_words.emplace_back(program);
        for (const QString &option : options)
            m_words.push_back(option.toLocal8Bit());
        for (QByteArray &word : m_words)
            m_pointers.push_back(word.data());
        m_pointers.push_back(nullptr);
        m_count = int(m_words.size());
    }
    int &count() { return m_count; }
    char **values() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_words;
    std::vector<char *> m_pointers;
    int m_count = 0;
};

/// Where the program's own messages go: its standard output and error, or,
/// for a window program started without any console (from the Windows
/// desktop), a message box, so that help, the version and every error are
/// seen.
class Messages {
public:
    Messages()
        : m_streams(console::connectToParentConsole())
    {
    }

    void output(const QString &text) const { send(text, false); }
    void error(const QString &text) const { send(text, true); }

private:
    void send(const QString &text, bool error) const
    {
        if (text.isEmpty())
            return;
        if (m_streams)
            (error ? console::writeError : console::writeOutput)(text.toStdString());
        else
            console::showMessageBox("Tallyleaf", text.trimmed().toStdString(), error);
    }

    bool m_streams;
};

/// Sends the toolkit's messages, and the program's warnings about the files
/// it cannot open or save, to standard error in UTF-8, on every platform: a
/// Windows window program would otherwise send them to the debugger alone.
/// While `s_collected` is set, warnings are collected there instead, to be
/// shown in one piece.
class WarningRoute {
public:
    WarningRoute() { qInstallMessageHandler(&WarningRoute::handle); }
    ~WarningRoute() { qInstallMessageHandler(nullptr); }
    WarningRoute(const WarningRoute &) = delete;
    WarningRoute &operator=(const WarningRoute &) = delete;

    static inline QStringList *s_collected = nullptr;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_collected != nullptr && type == QtWarningMsg) {
            s_collected->append(text);
            return;
        }
        console::writeError((qFormatLogMessage(type, context, text) + u'\n').toStdString());
    }
};

/// Watches the toolkit start its platform. When the platform cannot start,
/// for instance when the display named by DISPLAY cannot be reached, the
/// toolkit reports a fatal error and aborts with a core dump; the watcher
/// turns that into one line and status 1 instead. It catches the toolkit's
/// own failure where it happens, for every platform, rather than guessing
/// beforehand with a second connection of its own. What the toolkit says
/// meanwhile is held back and passed on once the platform has started.
class PlatformStartWatch {
public:
    PlatformStartWatch(const Messages &messages, const std::optional<QString> &platform)
    {
        s_messages = &messages;
        s_platform = platform.value_or(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("the default platform")));
        s_previous = qInstallMessageHandler(&PlatformStartWatch::handle);
    }
    ~PlatformStartWatch()
    {
        qInstallMessageHandler(s_previous);
        for (const Held &message : s_held) {
            const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
            qt_message_output(message.type, context, message.text);
        }
        s_held.clear();
        s_messages = nullptr;
    }
    PlatformStartWatch(const PlatformStartWatch &) = delete;
    PlatformStartWatch &operator=(const PlatformStartWatch &) = delete;

private:
    struct Held {
        QtMsgType type;
        QByteArray category;
        QString text;
    };

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type != QtFatalMsg) {
            s_held.push_back({type, QByteArray(context.category), text});
            return;
        }
        bool displayUnreachable = false;
        for (const Held &message : s_held)
            displayUnreachable = displayUnreachable || message.text.contains(QLatin1String("connect to display"));
        s_messages->error(displayUnreachable
                              ? QStringLiteral("tallyleaf: cannot connect to display %1; start it from a desktop "
                                               "session, or headless with: xvfb-run -a tallyleaf\n")
                                    .arg(qEnvironmentVariable("DISPLAY"))
                              : QStringLiteral("tallyleaf: cannot start the window: no platform could be started "
                                               "(%1)\n")
                                    .arg(s_platform));
        std::_Exit(1);
    }

    static inline const Messages *s_messages = nullptr;
    static inline QString s_platform;
    static inline QtMessageHandler s_previous = nullptr;
    static inline std::vector<Held> s_held;
};

} // namespace

int main(int argc, char *argv[])
{
    const Messages messages;
    const WarningRoute warnings;
    // The command line is read before the window's application exists, so
    // --help and --version work without a display.
    tallyleaf::CommandLine command;
    {
        QCoreApplication arguments(argc, argv);
        tallyleaf::setApplicationIdentity();
        command = tallyleaf::parseCommandLine(QCoreApplication::arguments());
    }
    messages.output(command.output);
    messages.error(command.error);
    if (command.exitStatus)
        return *command.exitStatus;

    if (!displayAvailable(command)) {
        messages.error(QStringLiteral("tallyleaf: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
                                      "start it from a desktop session, or headless with: xvfb-run -a tallyleaf\n"));
        return 1;
    }
    ToolkitArguments toolkit(argv[0], command.toolkitArguments);
    std::optional<PlatformStartWatch> watch;
    watch.emplace(messages, command.platform);
    QApplication app(toolkit.count(), toolkit.values());
    watch.reset();
    tallyleaf::applyAppTheme(app);

    tallyleaf::TallyleafPage page;
    if (command.file) {
        // A file that cannot be opened is said in one piece, where the user
        // sees it, and the window starts with an empty note. A file not made
        // yet is a new note that Save makes.
        QStringList problems;
        WarningRoute::s_collected = &problems;
        page.openOrStartFile(*command.file);
        WarningRoute::s_collected = nullptr;
        if (!problems.isEmpty())
            messages.error(problems.join(u'\n') + u'\n');
    }
    tallyleaf::placeOnScreen(page, tallyleaf::theme::WindowSize);
    page.show();
    return app.exec();
}
