// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line: help, version and usage errors without
// a window or a display, a file opened at start as Open opens it, and one line
// on standard error for a file that cannot be opened or for extra files.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

#include "app/app_shell.h"
#include "app/command_line.h"
#include "app/side_menu.h"
#include "app/tallyleaf_page.h"
#include "editor/note_editor.h"
#include "gui_fixture.h"
#include "man_page.h"

using namespace tallyleaf;
using namespace tallyleaf::testing;

namespace {

// How long a started window is watched for anything more on standard error.
constexpr int QuietMillis = 700;
constexpr int StartMillis = 15000;

// What a run of the program printed, and how it ended.
struct Run {
    bool exited = false;
    int status = -1;
    QString output;
    QStringList errorLines;
};

// Where the program may draw: nowhere, offscreen as the toolkit's variable
// asks, or where its arguments ask, with no display or variable at all.
enum class DrawsOn { None, OffscreenVariable, FromArguments };

// Runs the program with `arguments`. Without a display it must end; with one
// it is ended after its window started and `errorLines` lines reached
// standard error.
Run runProgram(const QStringList &arguments, DrawsOn display, int errorLines, const QString &runtimeDir,
               const QString &workingDir = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (display == DrawsOn::OffscreenVariable)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(workingDir);
    program.start(QStringLiteral(TALLYLEAF_PROGRAM), arguments);
    Run run;
    if (!program.waitForStarted(StartMillis))
        return run;
    QByteArray err;
    const auto lines = [&err] {
        QStringList found;
        for (const QString &line : QString::fromUtf8(err).split(u'\n', Qt::SkipEmptyParts)) {
            // The offscreen platform's own remarks, which no real display
            // prints: about window sizes, and on Windows about the font
            // folder it looks for beside the toolkit (the program's fonts are
            // its own).
            if (line != u"This plugin does not support propagateSizeHints()"
                && !line.startsWith(u"QFontDatabase: Cannot find font directory")
                && !line.startsWith(u"Note that Qt no longer ships fonts."))
                found << line;
        }
        return found;
    };
    if (display != DrawsOn::None) {
        QElapsedTimer clock;
        clock.start();
        while (program.state() == QProcess::Running && lines().size() < errorLines
               && clock.elapsed() < StartMillis) {
            program.waitForReadyRead(100);
            err += program.readAllStandardError();
        }
        QTest::qWait(QuietMillis);
        err += program.readAllStandardError();
        if (program.state() == QProcess::Running) {
            program.kill();
            program.waitForFinished(StartMillis);
            run.output = QString::fromUtf8(program.readAllStandardOutput());
            run.errorLines = lines();
            return run;
        }
    }
    program.waitForFinished(StartMillis);
    err += program.readAllStandardError();
    run.exited = program.exitStatus() == QProcess::NormalExit;
    run.status = program.exitCode();
    run.output = QString::fromUtf8(program.readAllStandardOutput());
    run.errorLines = lines();
    return run;
}

// What a name on the command line turns out to be.
enum class Named { File, NewFile, Nothing };

// The system's own words for a file that does not exist.
QString missingFileReason()
{
#ifdef Q_OS_WIN
    return qt_error_string(ERROR_FILE_NOT_FOUND);
#else
    return QStringLiteral("No such file or directory");
#endif
}

/// What the system says of a file whose folder does not exist.
QString missingFolderReason()
{
#ifdef Q_OS_WIN
    return qt_error_string(ERROR_PATH_NOT_FOUND);
#else
    return missingFileReason();
#endif
}

} // namespace

Q_DECLARE_METATYPE(Named)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setApplicationIdentity();
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("runtime")));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(putFile(m_dir.filePath(QStringLiteral("budget.txt")), "rent = 1200\nrent * 12\n"));
        QVERIFY(putFile(m_dir.filePath(QStringLiteral("other.txt")), "1+1"));
        QVERIFY(putFile(m_dir.filePath(QStringLiteral("latin1.txt")), "caf\xe9 = 3\n"));
        // Named like an option of the toolkit, and not UTF-8, so that opening
        // it as a file says so.
        QVERIFY(putFile(m_dir.filePath(QStringLiteral("-reverse")), "caf\xe9 = 3\n"));
        QVERIFY(putFile(m_dir.filePath(QStringLiteral("Заметка 笔记 🧮.txt")), "2+2\n"));
    }

    void endsWithoutAWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");
        const QString version = QStringLiteral("tallyleaf %1\n").arg(QCoreApplication::applicationVersion());
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("[FILE]")
                                << QString();
        QTest::newRow("--help names the program, not its path")
            << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("Usage: tallyleaf [") << QString();
        QTest::newRow("-h with a file") << QStringList{QStringLiteral("-h"), QStringLiteral("budget.txt")} << 0
                                        << QStringLiteral("--version") << QString();
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0 << version << QString();
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << 0 << version << QString();
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")} << 2 << QString()
                                        << QStringLiteral("frobnicate");
        QTest::newRow("unknown short option") << QStringList{QStringLiteral("-x"), QStringLiteral("budget.txt")}
                                              << 2 << QString() << QStringLiteral("tallyleaf: unknown option '-x'");
        QTest::newRow("toolkit option without its value")
            << QStringList{QStringLiteral("budget.txt"), QStringLiteral("-platform")} << 2 << QString()
            << QStringLiteral("tallyleaf: option '-platform' needs a value");
        QTest::newRow("single-dash word after a file")
            << QStringList{QStringLiteral("budget.txt"), QStringLiteral("-frobnicate=1")} << 2 << QString()
            << QStringLiteral("tallyleaf: unknown option '-frobnicate=1'");
        QTest::newRow("unknown option among the toolkit's")
            << QStringList{QStringLiteral("-reverse"), QStringLiteral("-frob"), QStringLiteral("-style"),
                           QStringLiteral("fusion")}
            << 2 << QString() << QStringLiteral("tallyleaf: unknown option '-frob'");
    }
    void endsWithoutAWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, error);
        // No display at all: these never need one.
        const Run run = runProgram(arguments, DrawsOn::None, 0, runtimeDir());
        QVERIFY(run.exited);
        QCOMPARE(run.status, status);
        if (status == 0) {
            QVERIFY2(run.output.contains(output), qPrintable(run.output));
            QVERIFY2(!run.output.contains(QStringLiteral(TALLYLEAF_PROGRAM)), qPrintable(run.output));
            QVERIFY(run.output.endsWith(u'\n'));
            QCOMPARE(run.errorLines, QStringList());
        } else {
            QCOMPARE(run.output, QString());
            // The option, a hint for file names that start with a dash, and
            // the usage; every line naming the program the one way.
            QCOMPARE(run.errorLines.size(), 3);
            QVERIFY2(run.errorLines.first().contains(error), qPrintable(run.errorLines.join(u'\n')));
            QVERIFY2(run.errorLines.at(1).startsWith(QStringLiteral("tallyleaf: "))
                         && run.errorLines.at(1).contains(QStringLiteral("'--'")),
                     qPrintable(run.errorLines.at(1)));
            QVERIFY(run.errorLines.last().startsWith(QStringLiteral("Usage: tallyleaf [")));
        }
    }

    void opensTheFileInTheWindow_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("errorWords");
        QTest::newRow("a file") << QStringList{QStringLiteral("budget.txt")} << QStringList();
        // A file not made yet is a new note with that name.
        QTest::newRow("a file not made yet") << QStringList{QStringLiteral("missing.txt")} << QStringList();
        QTest::newRow("a file in a missing folder")
            << QStringList{QStringLiteral("no folder/missing.txt")}
            << QStringList{QStringLiteral("missing.txt"), missingFolderReason()};
        QTest::newRow("not UTF-8") << QStringList{QStringLiteral("latin1.txt")}
                                   << QStringList{QStringLiteral("latin1.txt"), QStringLiteral("UTF-8")};
        QTest::newRow("a folder") << QStringList{QStringLiteral("runtime")}
                                  << QStringList{QStringLiteral("runtime")};
        QTest::newRow("two files") << QStringList{QStringLiteral("budget.txt"), QStringLiteral("other.txt")}
                                   << QStringList{QStringLiteral("first"), QStringLiteral("budget.txt")};
        // Every character of the name arrives, in UTF-8 on every platform.
        QTest::newRow("two files, non-ASCII names")
            << QStringList{QStringLiteral("Заметка 笔记 🧮.txt"), QStringLiteral("other.txt")}
            << QStringList{QStringLiteral("tallyleaf: 2 files given"), QStringLiteral("Заметка 笔记 🧮.txt")};
        QTest::newRow("a file after --") << QStringList{QStringLiteral("--"), QStringLiteral("budget.txt")}
                                         << QStringList();
        // A name after "--" stays a file even when the toolkit takes an
        // option of that name.
        QTest::newRow("a toolkit option's name after --")
            << QStringList{QStringLiteral("--"), QStringLiteral("-reverse")}
            << QStringList{QStringLiteral("tallyleaf: cannot open "), QStringLiteral("-reverse"),
                           QStringLiteral("UTF-8")};
    }
    void opensTheFileInTheWindow()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, errorWords);
        QStringList arguments;
        for (const QString &file : files)
            arguments << (file.startsWith(u'-') ? file : m_dir.filePath(file));
        const Run run =
            runProgram(arguments, DrawsOn::OffscreenVariable, errorWords.isEmpty() ? 0 : 1, runtimeDir(), m_dir.path());
        // The window is still up: a file that cannot be opened starts an
        // empty note rather than ending the program.
        QVERIFY2(!run.exited, qPrintable(run.errorLines.join(u'\n')));
        QCOMPARE(run.output, QString());
        QVERIFY2(run.errorLines.size() == (errorWords.isEmpty() ? 0 : 1), qPrintable(run.errorLines.join(u'\n')));
        for (const QString &word : errorWords)
            QVERIFY2(run.errorLines.first().contains(word), qPrintable(run.errorLines.first()));
    }

    // The toolkit's own options reach it, in every form it is written in,
    // with no display and no variable of the toolkit's: the window starts
    // where -platform says.
    void toolkitOptionsReachTheToolkit_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        const QString offscreen = QStringLiteral("offscreen");
        QTest::newRow("-platform") << QStringList{QStringLiteral("-platform"), offscreen} << QString();
        QTest::newRow("--platform") << QStringList{QStringLiteral("--platform"), offscreen} << QString();
        QTest::newRow("-platform=") << QStringList{QStringLiteral("-platform=offscreen")} << QString();
        QTest::newRow("with a file and other options")
            << QStringList{QStringLiteral("budget.txt"), QStringLiteral("-reverse"), QStringLiteral("-platform"),
                           offscreen, QStringLiteral("-style=fusion")}
            << QString();
        QTest::newRow("a platform that does not exist")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("nosuchplatform")}
            << QStringLiteral("tallyleaf: cannot start the window: no platform could be started (nosuchplatform)");
    }
    void toolkitOptionsReachTheToolkit()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const Run run = runProgram(arguments, DrawsOn::FromArguments, error.isEmpty() ? 0 : 1, runtimeDir(),
                                   m_dir.path());
        QCOMPARE(run.output, QString());
        if (error.isEmpty()) {
            QVERIFY2(!run.exited, qPrintable(run.errorLines.join(u'\n')));
            QCOMPARE(run.errorLines, QStringList());
        } else {
            QVERIFY(run.exited);
            QCOMPARE(run.status, 1);
            QCOMPARE(run.errorLines, QStringList{error});
        }

        // The parser hands them on in the form the toolkit reads.
        const CommandLine command = parseCommandLine(QStringList{QStringLiteral("tallyleaf")} + arguments);
        QVERIFY(!command.exitStatus);
        QCOMPARE(command.platform, std::optional<QString>(arguments.contains(QStringLiteral("nosuchplatform"))
                                                              ? QStringLiteral("nosuchplatform")
                                                              : QStringLiteral("offscreen")));
        QVERIFY(command.toolkitArguments.contains(QStringLiteral("-platform")));
        QCOMPARE(command.file.has_value(), arguments.contains(QStringLiteral("budget.txt")));
    }

    // The window's side of the same: the page opens what the command line
    // names exactly as Open would.
    void pageOpensTheNamedFile_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<Named>("named");
        QTest::newRow("relative") << QStringLiteral("budget.txt") << Named::File;
        QTest::newRow("dot segments") << QStringLiteral("./runtime/../budget.txt") << Named::File;
        QTest::newRow("not made yet") << QStringLiteral("new note.txt") << Named::NewFile;
        QTest::newRow("in a missing folder") << QStringLiteral("no folder/new.txt") << Named::Nothing;
        QTest::newRow("below a file") << QStringLiteral("budget.txt/new.txt") << Named::Nothing;
        QTest::newRow("not UTF-8") << QStringLiteral("latin1.txt") << Named::Nothing;
    }
    void pageOpensTheNamedFile()
    {
        QFETCH(QString, argument);
        QFETCH(Named, named);
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        const CommandLine command = parseCommandLine({QStringLiteral("tallyleaf"), argument});
        QDir::setCurrent(previous);
        QVERIFY(!command.exitStatus);
        QVERIFY(command.file);
        QVERIFY(QFileInfo(*command.file).isAbsolute());
        QCOMPARE(QFileInfo(*command.file).absoluteFilePath(), QFileInfo(m_dir.filePath(argument)).absoluteFilePath());

        auto page = showPage(QSize(420, 640));
        QVERIFY(page);
        if (named == Named::Nothing)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^tallyleaf: cannot open ")));
        QCOMPARE(page->openOrStartFile(*command.file), named != Named::Nothing);
        if (named == Named::Nothing) {
            QCOMPARE(page->text(), QString());
            QCOMPARE(page->currentPath(), std::nullopt);
            QCOMPARE(page->title(), QStringLiteral("Tallyleaf"));
            QCOMPARE(page->sideMenu()->footerText(), QStringLiteral("Unsaved note"));
            return;
        }
        const QString name = QFileInfo(argument).fileName();
        QCOMPARE(page->text(), named == Named::File ? QStringLiteral("rent = 1200\nrent * 12\n") : QString());
        QCOMPARE(page->editor()->textCursor().position(), page->text().size());
        QCOMPARE(page->currentPath(), command.file);
        QCOMPARE(page->title(), QStringLiteral("Tallyleaf - ") + name);
        QCOMPARE(page->sideMenu()->footerText(), name);
        QVERIFY(!page->isWindowModified());
        if (named == Named::NewFile) {
            // Nothing is made until Save, which writes the note there
            // without asking where.
            QVERIFY(!QFileInfo::exists(*command.file));
            page->insert(QStringLiteral("2+2"));
            QVERIFY(page->saveNote());
            QCOMPARE(fileBytes(*command.file), QByteArray("2+2"));
            QCOMPARE(page->currentPath(), command.file);
            QVERIFY(QFile::remove(*command.file));
        }
    }

    // The manual page and the README say what --help says: the same usage
    // and the same options.
    void helpAgreesWithTheManualPage()
    {
        const CommandLine help = parseCommandLine({QStringLiteral("tallyleaf"), QStringLiteral("--help")});
        const std::string page = manpage::readFile(TALLYLEAF_MAN_DIR "/tallyleaf.1");
        QVERIFY(!page.empty());
        const QString usage = help.output.section(u'\n', 0, 0);
        QVERIFY2(usage.startsWith(QStringLiteral("Usage: tallyleaf ")), qPrintable(usage));
        QCOMPARE(QString::fromStdString(manpage::synopsis(page)), usage.mid(7));
        const std::vector<std::string> helpOptions = manpage::helpOptions(help.output.toStdString(), "Options:");
        QVERIFY(helpOptions.size() >= 3);
        QCOMPARE(manpage::options(page), helpOptions);
        const std::string readme = manpage::readFile(TALLYLEAF_SOURCE_DIR "/README.md");
        QVERIFY2(readme.find("```\n" + usage.mid(7).toStdString() + "\n```") != std::string::npos,
                 "the README's usage differs");
    }

    void noFileOpensNothing()
    {
        const CommandLine command = parseCommandLine({QStringLiteral("tallyleaf")});
        QVERIFY(!command.exitStatus);
        QVERIFY(!command.file);
        QCOMPARE(command.output, QString());
        QCOMPARE(command.error, QString());
    }

    void severalFilesOpenTheFirst()
    {
        // Absolute paths in the platform's own form: a drive letter first on
        // Windows.
        const QString first = m_dir.filePath(QStringLiteral("a/first.txt"));
        const QString second = m_dir.filePath(QStringLiteral("b/second.txt"));
        QVERIFY(QFileInfo(first).isAbsolute());
        const CommandLine command = parseCommandLine({QStringLiteral("tallyleaf"), first, second});
        QVERIFY(!command.exitStatus);
        QCOMPARE(command.file, std::optional<QString>(first));
        QCOMPARE(command.error.count(u'\n'), 1);
        QVERIFY(command.error.startsWith(QStringLiteral("tallyleaf: 2 files given")));
        QVERIFY(command.error.contains(first));
    }

private:
    QString runtimeDir() const { return m_dir.filePath(QStringLiteral("runtime")); }

    QTemporaryDir m_dir;
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
