// The note's file operations and the side menu on the real page: the file
// dialogs are answered from a script, the files are real files in a
// temporary folder.

#include "editor/calc_keypad.h"
#include "editor/icons.h"
#include "editor/note_editor.h"
#include "editor/tallyleaf_page.h"
#include "notes/help_dialog.h"
#include "notes/note_storage.h"
#include "notes/side_menu.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <deque>
#include <functional>

using namespace tallyleaf;
using Action = SideMenu::Action;

// Runs a real page on a ScriptedStorage, which takes dialog answers from queues and passes reads
// and writes on to the disk. init gives each test row a new temporary folder and page, and cleanup
// checks that the queued answers were used up and no dialog came unasked. Answers must be queued
// before the call, since the page asks for them while openNote, saveNote or saveAsNote runs. Tests
// of cancelled and failed operations compare PageState snapshots taken before and after. Quit is
// tried in a child process, which is this same program started with an environment variable set.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

/// Answers the file dialogs from a script and records what they were asked;
/// reads and writes real files unless told to make a write fail.
class ScriptedStorage : public NoteStorage {
public:
    // Used from front to back. A std::nullopt entry is a cancelled dialog, whereas an empty queue
    // is a dialog the test did not expect.
    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    QStringList suggestedNames;
    int openDialogs = 0;
    // cleanup requires zero here, so one dialog too many fails a test that checks nothing about
    // dialogs itself.
    int unexpectedDialogs = 0;
    // Counts attempts, failed ones included, so zero shows that the page did not even try to
    // write.
    int writes = 0;
    /// When set, every write fails with this reason and touches nothing.
    std::optional<QString> failWritesWith;

    std::optional<QString> chooseFileToOpen(QWidget *) override
    {
        ++openDialogs;
        return answer(openAnswers);
    }
    std::optional<QString> chooseSaveLocation(QWidget *, const QString &suggestedName) override
    {
        // Noted before the answer is taken, so a cancelled dialog leaves its suggestion here too.
        suggestedNames << suggestedName;
        return answer(saveAnswers);
    }
    std::variant<QByteArray, StorageError> readFile(const QString &path) override { return m_files.readFile(path); }
    std::optional<StorageError> writeFile(const QString &path, const QByteArray &bytes) override
    {
        ++writes;
        // Returns before the real storage is reached, so a file already at the path keeps its
        // bytes.
        if (failWritesWith)
            return StorageError{*failWritesWith};
        return m_files.writeFile(path, bytes);
    }

private:
    std::optional<QString> answer(std::deque<std::optional<QString>> &answers)
    {
        // An empty queue answers like a cancel, which lets the page carry on; the count then makes
        // cleanup report it.
        if (answers.empty()) {
            ++unexpectedDialogs;
            return std::nullopt;
        }
        std::optional<QString> next = answers.front();
        answers.pop_front();
        return next;
    }

    QtNoteStorage m_files;
};

// The files are read and written through the program's own storage, which
// has tests of its own.
QByteArray fileBytes(const QString &path)
{
    // The pointer below points into this variant, so it has to stay alive until the bytes are
    // copied out. A failed read gives an empty array, so only a match with non-empty bytes shows
    // that the file is there.
    auto read = QtNoteStorage().readFile(path);
    const auto *bytes = std::get_if<QByteArray>(&read);
    return bytes ? *bytes : QByteArray();
}

// writeFile returns an error or nothing, so the negation turns "no error" into true.
bool putFile(const QString &path, const QByteArray &bytes)
{
    return !QtNoteStorage().writeFile(path, bytes);
}

/// Everything a failed or cancelled operation must leave as it was.
struct PageState {
    QString text;
    // Both ends of the selection are kept, as the position alone would miss a change that moves
    // only the anchor.
    int anchor = 0;
    int position = 0;
    std::optional<QString> path;
    QString title;
    QString footer;

    static PageState of(const TallyleafPage &page)
    {
        // The cursor is a copy and the fields are values, so a snapshot stays as it was while the
        // page changes.
        const QTextCursor cursor = page.editor()->textCursor();
        return {page.text(),   cursor.anchor(),      cursor.position(), page.currentPath(),
                page.title(), page.sideMenu()->footerText()};
    }
    // Compares all the members, so a field added above joins each before-and-after check; toString
    // has to be extended by hand.
    bool operator==(const PageState &) const = default;
};

// QCOMPARE finds this by argument-dependent lookup and prints both states when they differ. The
// last three values go in with one arg call, so a "%5" inside the path is not replaced by the
// title.
char *toString(const PageState &state)
{
    return QTest::toString(QStringLiteral("text %1, cursor %2-%3, path %4, title %5, footer %6")
                               .arg(state.text.toHtmlEscaped())
                               .arg(state.anchor)
                               .arg(state.position)
                               .arg(state.path.value_or(QStringLiteral("(none)")), state.title, state.footer));
}

/// The alpha mask of an icon, so that a glyph can be told apart whatever its
/// colour.
QImage iconMask(const QIcon &icon)
{
    // A fixed size at ratio 1.0 gives masks of equal dimensions on any screen, which comparing
    // them needs.
    return icon.pixmap(QSize(24, 24), 1.0).toImage().convertToFormat(QImage::Format_Alpha8);
}

/// Runs `action` on the help dialog once it is on screen.
void whenHelpShows(std::function<void(HelpDialog *)> action)
{
    // Tries every 10 ms and sets a new timer until the dialog is up. It has to be called before
    // the click on Help, because the test checks the outcome directly after that click.
    QTimer::singleShot(10, [action = std::move(action)] {
        // The cast gives null both when no popup is open and when the popup is something else, so
        // either case leads to another try.
        if (auto *dialog = qobject_cast<HelpDialog *>(QApplication::activePopupWidget());
            dialog && dialog->isVisible())
            action(dialog);
        else
            whenHelpShows(action);
    });
}

/// The child process of quitEndsTheProcessAtOnce: a page with unsaved text
/// whose menu's Quit row is clicked. Reaching the end is a failure.
int runQuitChild()
{
    // Each way of not quitting has its own exit code: 3 when the window is not exposed, 4 when the
    // menu stays shut, 5 when the click on Quit returns. The parent accepts only 0.
    TallyleafPage page;
    page.resize(800, 700);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page))
        return 3;
    page.setTextAndCursor(QStringLiteral("never saved = 42"), 5);
    QTest::mouseClick(page.menuButton(), Qt::LeftButton);
    if (!page.sidebarOpen())
        return 4;
    std::fputs("clicking Quit\n", stdout);
    // Flushed by hand, because a process that ends abruptly may drop buffered output, and the
    // parent compares this line.
    std::fflush(stdout);
    QPushButton *quit = page.sideMenu()->row(Action::Quit);
    QTest::mouseClick(quit, Qt::LeftButton);
    return 5;
}

// Its presence counts, not its value: main then runs the child instead of the tests.
constexpr char quitChildVariable[] = "TALLYLEAF_TEST_QUIT_CHILD";

} // namespace

// Qt Test runs the private slots as tests, calls init and cleanup around each data row, and pairs
// a slot with the _data slot of the same name. Helpers therefore stay out of the slots section, or
// they would be run as tests.
class TestNoteFiles : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveWithoutFileGoesThroughSaveAs();
    void saveAsSuggestsTheFileName_data();
    void saveAsSuggestsTheFileName();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void openReplacesTheNote_data();
    void openReplacesTheNote();
    void savingWritesBackTheOpenedBytes_data();
    void savingWritesBackTheOpenedBytes();
    void failedOpenChangesNothing_data();
    void failedOpenChangesNothing();
    void failedWriteChangesNothing_data();
    void failedWriteChangesNothing();
    void newAfterOpenForgetsTheFile();

    void menuClosesAfterItsActionCompletes_data();
    void menuClosesAfterItsActionCompletes();
    void dimLayerSwallowsAClickOnTheKeypad();
    void menuButtonFollowsTheMenu();
    void menuFormFollowsTheBodyWidth_data();
    void menuFormFollowsTheBodyWidth();
    void quitEndsTheProcessAtOnce();

private:
    /// A page of the given width over the scripted storage, shown.
    void makePage(int width = 900);
    QString openFile(const QString &name, const QByteArray &bytes);
    void openMenu();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TallyleafPage> m_page;
    // Owned by m_page and valid only as long as that page lives.
    ScriptedStorage *m_storage = nullptr;
};

void TestNoteFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A failure report that no test asked for is a fault.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^Tallyleaf: ")));
    // Comes after the warning filter, so a matching warning raised while the page is built fails
    // the test too.
    makePage();
}

void TestNoteFiles::cleanup()
{
    // Still null if init stopped at the folder check, in which case there is nothing to examine.
    if (m_storage) {
        QCOMPARE(m_storage->unexpectedDialogs, 0);
        // A leftover answer means that a dialog the test counted on did not open.
        QVERIFY(m_storage->openAnswers.empty());
        QVERIFY(m_storage->saveAnswers.empty());
    }
    // The page goes before the folder, so the files are removed only when no page is using them.
    m_page.reset();
    m_storage = nullptr;
    m_dir.reset();
}

void TestNoteFiles::makePage(int width)
{
    auto storage = std::make_unique<ScriptedStorage>();
    // Taken before the move, after which the local pointer is null.
    m_storage = storage.get();
    m_page = std::make_unique<TallyleafPage>(std::move(storage));
    m_page->resize(width, 760);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

// Writes the file, then opens it through the page as a user would. An empty string means that one
// of the two steps failed, so callers check it before going on.
QString TestNoteFiles::openFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    // Names such as "2024/taxes/Q3 report.final.md" need their folders made first, since writing a
    // file does not create them.
    QDir().mkpath(QFileInfo(path).path());
    if (!putFile(path, bytes))
        return {};
    // Queued only once the file exists, so the early return above leaves no unused answer for
    // cleanup to trip over.
    m_storage->openAnswers.push_back(path);
    if (!m_page->openNote())
        return {};
    return path;
}

void TestNoteFiles::openMenu()
{
    QTest::mouseClick(m_page->menuButton(), Qt::LeftButton);
    QVERIFY(m_page->sidebarOpen());
    // Wait for the slide to end, so clicks land on the rows.
    QTRY_COMPARE(m_page->sideMenu()->x(), 0);
}

void TestNoteFiles::saveWithoutFileGoesThroughSaveAs()
{
    const QString path = m_dir->filePath(QStringLiteral("budget.txt"));
    m_page->setTextAndCursor(QStringLiteral("rent = 1200\r\nrent * 12"), 4);
    m_storage->saveAnswers.push_back(path);

    QVERIFY(m_page->saveNote());
    // Without a file the page offers note.txt.
    QCOMPARE(m_storage->suggestedNames, QStringList{QStringLiteral("note.txt")});
    QCOMPARE(fileBytes(path), QByteArray("rent = 1200\r\nrent * 12"));
    QCOMPARE(m_page->currentPath(), std::optional<QString>(path));
    QCOMPARE(m_page->title(), QStringLiteral("Tallyleaf - budget.txt"));
    QCOMPARE(m_page->titleLabel()->text(), QStringLiteral("Tallyleaf - budget.txt"));
    QCOMPARE(m_page->sideMenu()->footerText(), QStringLiteral("budget.txt"));
    QVERIFY(m_page->noticeLabel()->isVisible());
    QCOMPARE(m_page->noticeLabel()->text(), QStringLiteral("Saved as ") + path);

    // The second save goes to the same file without a dialog.
    m_page->setTextAndCursor(QStringLiteral("rent = 1250\r\nrent * 12"), 0);
    QVERIFY(m_page->saveNote());
    // Still one suggestion after two saves: the second took the remembered path. A dialog here
    // would also have met an empty queue.
    QCOMPARE(m_storage->suggestedNames.size(), 1);
    QCOMPARE(fileBytes(path), QByteArray("rent = 1250\r\nrent * 12"));
    QCOMPARE(m_page->currentPath(), std::optional<QString>(path));
    QVERIFY(m_page->noticeLabel()->isVisible());
    // Saving to the known file says just "Saved"; the path is named only when a location was
    // chosen.
    QCOMPARE(m_page->noticeLabel()->text(), QStringLiteral("Saved"));
}

void TestNoteFiles::saveAsSuggestsTheFileName_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("suggested");

    QTest::newRow("plain name") << "budget.txt"
                                << "budget.txt";
    // Only the last part of the path is offered, with its space and inner dot kept.
    QTest::newRow("in a subfolder") << "2024/taxes/Q3 report.final.md"
                                    << "Q3 report.final.md";
    // No extension is added to a name that has none.
    QTest::newRow("no extension") << "deep/notes"
                                  << "notes";
}

void TestNoteFiles::saveAsSuggestsTheFileName()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, suggested);

    const QString path = openFile(relativePath, "1+1");
    QVERIFY(!path.isEmpty());
    const QString copy = m_dir->filePath(QStringLiteral("copy.note"));
    m_storage->saveAnswers.push_back(copy);

    QVERIFY(m_page->saveAsNote());
    QCOMPARE(m_storage->suggestedNames, QStringList{suggested});
    QCOMPARE(fileBytes(copy), QByteArray("1+1"));
    // The copy becomes the current file, while the file opened first must keep its content.
    QCOMPARE(m_page->currentPath(), std::optional<QString>(copy));
    QCOMPARE(m_page->sideMenu()->footerText(), QStringLiteral("copy.note"));
    QCOMPARE(m_page->noticeLabel()->text(), QStringLiteral("Saved as ") + copy);
    // The file that was open is left as it was.
    QCOMPARE(fileBytes(path), QByteArray("1+1"));
}

// There is no row for Save with a file, because that asks nothing and so cannot be cancelled.
void TestNoteFiles::cancelChangesNothing_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<Action>("action");

    QTest::newRow("open, no file") << false << Action::Open;
    QTest::newRow("open, with a file") << true << Action::Open;
    QTest::newRow("save, no file") << false << Action::Save;
    QTest::newRow("save as, no file") << false << Action::SaveAs;
    QTest::newRow("save as, with a file") << true << Action::SaveAs;
}

void TestNoteFiles::cancelChangesNothing()
{
    QFETCH(bool, withFile);
    QFETCH(Action, action);

    QString path;
    if (withFile) {
        path = openFile(QStringLiteral("kept.txt"), "a = 2");
        QVERIFY(!path.isEmpty());
    }
    // The text now differs from the file, so a cancelled action that reloaded or saved the note
    // would show.
    m_page->setTextAndCursor(QStringLiteral("1+1\n2*3 // edited"), 3);
    const PageState before = PageState::of(*m_page);

    bool completed = false;
    if (action == Action::Open) {
        m_storage->openAnswers.push_back(std::nullopt);
        completed = m_page->openNote();
    } else {
        m_storage->saveAnswers.push_back(std::nullopt);
        completed = action == Action::Save ? m_page->saveNote() : m_page->saveAsNote();
    }

    // A cancelled dialog still returns true; false is for an operation that failed, as
    // failedOpenChangesNothing and failedWriteChangesNothing expect.
    QVERIFY(completed);
    QCOMPARE(PageState::of(*m_page), before);
    QVERIFY(!m_page->noticeLabel()->isVisible());
    // openFile creates its file through a storage object of its own, so that write is not counted
    // here.
    QCOMPARE(m_storage->writes, 0);
    if (withFile)
        QCOMPARE(fileBytes(path), QByteArray("a = 2"));
}

void TestNoteFiles::openReplacesTheNote_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");

    QTest::newRow("empty file") << QByteArray() << QString() << 0;
    QTest::newRow("one line") << QByteArray("12*3") << QStringLiteral("12*3") << 4;
    // The cursor ends up behind the last character, counted in UTF-16 units: 5 + 2 + 5 + 2 makes
    // 14, as each carriage return and line feed counts as one.
    QTest::newRow("crlf line ends") << QByteArray("a = 1\r\nb = 2\r\n") << QStringLiteral("a = 1\r\nb = 2\r\n") << 14;
    // The emoji takes two UTF-16 units and the rest four, so the cursor stands at 6 and not at 5.
    QTest::newRow("emoji") << QByteArray("\xF0\x9F\x8D\x95 = 9") << QString::fromUtf16(u"\U0001F355 = 9") << 6;
    // The mark stays in the text as a character of its own, which makes the length 2.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFx") << QChar(0xFEFF) + QStringLiteral("x") << 2;
}

void TestNoteFiles::openReplacesTheNote()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, cursor);

    // Starts from a longer note with its cursor elsewhere, so that neither old text nor an old
    // position can pass for the new one.
    m_page->setTextAndCursor(QStringLiteral("old note\nwith two lines"), 2);
    const QString path = openFile(QStringLiteral("opened.md"), bytes);
    QVERIFY(!path.isEmpty());

    QCOMPARE(m_page->text(), text);
    QCOMPARE(m_page->editor()->textCursor().position(), cursor);
    QCOMPARE(m_page->editor()->textCursor().anchor(), cursor);
    QVERIFY(m_page->editor()->hasFocus());
    QCOMPARE(m_page->currentPath(), std::optional<QString>(path));
    QCOMPARE(m_page->title(), QStringLiteral("Tallyleaf - opened.md"));
    QCOMPARE(m_page->sideMenu()->footerText(), QStringLiteral("opened.md"));
    QVERIFY(!m_page->noticeLabel()->isVisible());
}

void TestNoteFiles::savingWritesBackTheOpenedBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("crlf") << QByteArray("total = 5\r\ntotal * 2\r\n");
    QTest::newRow("lone cr") << QByteArray("1\r2\n3");
    // The literal is in two pieces because a hex escape takes in every hex digit that follows, and
    // the 4 would become part of it.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "4/2\n");
    QTest::newRow("emoji and accents") << QByteArray("caf\xC3\xA9 \xE2\x98\x95 = 3.5\n\xF0\x9F\x98\x80");
    QTest::newRow("no final line feed") << QByteArray("last");
}

void TestNoteFiles::savingWritesBackTheOpenedBytes()
{
    QFETCH(QByteArray, bytes);

    const QString path = openFile(QStringLiteral("round.txt"), bytes);
    QVERIFY(!path.isEmpty());
    // Changes the file behind the page's back; otherwise a save that wrote nothing would still
    // leave matching bytes.
    QVERIFY(putFile(path, "overwritten"));
    QVERIFY(m_page->saveNote());
    QCOMPARE(fileBytes(path), bytes);

    const QString copy = m_dir->filePath(QStringLiteral("copy.txt"));
    m_storage->saveAnswers.push_back(copy);
    QVERIFY(m_page->saveAsNote());
    QCOMPARE(fileBytes(copy), bytes);
}

void TestNoteFiles::failedOpenChangesNothing_data()
{
    QTest::addColumn<std::optional<QByteArray>>("bytes");
    QTest::addColumn<QString>("reason");

    const QString notUtf8 = QStringLiteral("not valid UTF-8");
    QTest::newRow("latin-1 text") << std::optional<QByteArray>("caf\xE9 = 1") << notUtf8;
    // The two bytes spell the digit 1 in a longer form than needed, which UTF-8 forbids, so
    // decoding must reject it and not read "1+1".
    QTest::newRow("overlong form") << std::optional<QByteArray>("1+\xC0\xB1") << notUtf8;
    QTest::newRow("cut off at the end") << std::optional<QByteArray>("ok\n\xE2\x82") << notUtf8;
    // No bytes means that the file is not created. The reason is left empty, so the warning only
    // has to name the path.
    QTest::newRow("missing file") << std::optional<QByteArray>() << QString();
}

void TestNoteFiles::failedOpenChangesNothing()
{
    QFETCH(std::optional<QByteArray>, bytes);
    QFETCH(QString, reason);

    const QString kept = openFile(QStringLiteral("kept.txt"), "x = 1");
    QVERIFY(!kept.isEmpty());
    m_page->setTextAndCursor(QStringLiteral("x = 1\nx * 4"), 6);
    const PageState before = PageState::of(*m_page);

    const QString path = m_dir->filePath(QStringLiteral("bad.txt"));
    if (bytes)
        QVERIFY(putFile(path, *bytes));
    m_storage->openAnswers.push_back(path);
    // Expects a warning with the path and, after it, the reason, both escaped since a path may
    // hold pattern characters. The test fails if the warning does not come, and a warning matched
    // here does not count against the filter set in init.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path) + QStringLiteral(".*") +
                                                          QRegularExpression::escape(reason)));

    QVERIFY(!m_page->openNote());
    QCOMPARE(PageState::of(*m_page), before);
    QVERIFY(!m_page->noticeLabel()->isVisible());
}

void TestNoteFiles::failedWriteChangesNothing_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("target");
    QTest::addColumn<std::optional<QString>>("failure");

    const auto full = std::optional<QString>(QStringLiteral("No space left on device"));
    // An empty target means that Save goes to the open file, so no dialog answer is queued.
    QTest::newRow("save") << true << Action::Save << QString() << full;
    QTest::newRow("save as, with a file") << true << Action::SaveAs << "other.txt" << full;
    QTest::newRow("save, no file") << false << Action::Save << "first.txt" << full;
    // With no scripted failure the write reaches the real storage, which has to fail by itself on
    // the missing folder.
    QTest::newRow("save as into a missing folder")
        << true << Action::SaveAs << "missing/folder/x.txt" << std::optional<QString>();
}

void TestNoteFiles::failedWriteChangesNothing()
{
    QFETCH(bool, withFile);
    QFETCH(Action, action);
    QFETCH(QString, target);
    QFETCH(std::optional<QString>, failure);

    QString path;
    if (withFile) {
        path = openFile(QStringLiteral("old.txt"), "old = 1\r\n");
        QVERIFY(!path.isEmpty());
    }
    m_page->setTextAndCursor(QStringLiteral("new = 2"), 3);
    const PageState before = PageState::of(*m_page);
    // The path that the warning must name: the open file for a plain save, otherwise the location
    // chosen in the dialog.
    const QString written = target.isEmpty() ? path : m_dir->filePath(target);
    if (!target.isEmpty())
        m_storage->saveAnswers.push_back(written);
    m_storage->failWritesWith = failure;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(written) + QStringLiteral(".*") +
                                                          QRegularExpression::escape(failure.value_or(QString()))));

    // Unlike a cancel, a failed write returns false.
    QVERIFY(!(action == Action::Save ? m_page->saveNote() : m_page->saveAsNote()));
    QCOMPARE(PageState::of(*m_page), before);
    QVERIFY(!m_page->noticeLabel()->isVisible());
    if (withFile)
        QCOMPARE(fileBytes(path), QByteArray("old = 1\r\n"));
    // A failed write to a new location must not leave an empty or partial file there.
    if (!target.isEmpty())
        QVERIFY(!QFileInfo::exists(written));
}

void TestNoteFiles::newAfterOpenForgetsTheFile()
{
    const QString path = openFile(QStringLiteral("groceries.note"), "milk = 2 * 1.2\n");
    QVERIFY(!path.isEmpty());
    QCOMPARE(m_page->title(), QStringLiteral("Tallyleaf - groceries.note"));

    m_page->newNote();
    QCOMPARE(m_page->text(), QString());
    QCOMPARE(m_page->editor()->textCursor().position(), 0);
    QCOMPARE(m_page->currentPath(), std::nullopt);
    QCOMPARE(m_page->title(), QStringLiteral("Tallyleaf"));
    QCOMPARE(m_page->titleLabel()->text(), QStringLiteral("Tallyleaf"));
    QCOMPARE(m_page->sideMenu()->footerText(), QStringLiteral("Unsaved note"));
    QCOMPARE(fileBytes(path), QByteArray("milk = 2 * 1.2\n"));
    // Starting a new note does not save the one it replaces.
    QCOMPARE(m_storage->writes, 0);
}

// The outcome decides: a completed or cancelled action closes the menu, a failed one leaves it
// open. An empty script queues no answer.
void TestNoteFiles::menuClosesAfterItsActionCompletes_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("closes");

    QTest::newRow("New") << Action::New << "" << true;
    QTest::newRow("Open, cancelled") << Action::Open << "cancel" << true;
    QTest::newRow("Open, invalid bytes") << Action::Open << "invalid" << false;
    QTest::newRow("Save, no file, cancelled") << Action::Save << "cancel" << true;
    QTest::newRow("Save, write fails") << Action::Save << "fail" << false;
    QTest::newRow("Save as, saved") << Action::SaveAs << "save" << true;
    QTest::newRow("Help, closed by its button") << Action::Help << "button" << true;
    QTest::newRow("Help, closed by a click outside") << Action::Help << "outside" << true;
}

void TestNoteFiles::menuClosesAfterItsActionCompletes()
{
    QFETCH(Action, action);
    QFETCH(QString, script);
    QFETCH(bool, closes);

    m_page->setTextAndCursor(QStringLiteral("5 * 5"), 5);
    const QString path = m_dir->filePath(QStringLiteral("menu.txt"));
    if (script == QLatin1String("cancel")) {
        (action == Action::Open ? m_storage->openAnswers : m_storage->saveAnswers).push_back(std::nullopt);
    } else if (script == QLatin1String("invalid")) {
        // The byte 0xFF cannot occur in UTF-8, so opening this file fails.
        QVERIFY(putFile(path, "\xFF\xFE"));
        m_storage->openAnswers.push_back(path);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path)));
    } else if (script == QLatin1String("fail")) {
        m_storage->saveAnswers.push_back(path);
        m_storage->failWritesWith = QStringLiteral("Permission denied");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path)));
    } else if (script == QLatin1String("save")) {
        m_storage->saveAnswers.push_back(path);
    }

    bool openWhileHelpShown = false;
    if (action == Action::Help) {
        // Set up before the menu opens, and it keeps polling until the dialog shows. The lambda
        // refers to locals of this test, so it has to run before the test returns.
        whenHelpShows([&, this](HelpDialog *dialog) {
            openWhileHelpShown = m_page->sidebarOpen();
            if (script == QLatin1String("button")) {
                QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
            } else {
                QWidget *key = m_page->keypad();
                const QPoint outside = key->mapTo(m_page.get(), key->rect().bottomRight() - QPoint(8, 8));
                // Makes sure that the point, 8 pixels in from the keypad's corner, is not covered
                // by the dialog; a click inside would not test closing from outside.
                QVERIFY(!dialog->frameGeometry().contains(m_page->mapToGlobal(outside)));
                // Sent to the window and not to the keypad, so that Qt's own delivery decides who
                // gets the click while a popup is open.
                QTest::mouseClick(m_page->windowHandle(), Qt::LeftButton, {}, outside);
            }
        });
    }

    openMenu();
    QTest::mouseClick(m_page->sideMenu()->row(action), Qt::LeftButton);

    // The panel and the dimmed layer have to agree: both gone after success or cancel, both still
    // there after a failure.
    QCOMPARE(m_page->sidebarOpen(), !closes);
    QCOMPARE(m_page->dimLayer()->isVisible(), !closes);
    if (action == Action::Help) {
        QVERIFY(openWhileHelpShown);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        // The click that closed the dialog went no further.
        QCOMPARE(m_page->text(), QStringLiteral("5 * 5"));
    }
    if (action == Action::New)
        QCOMPARE(m_page->text(), QString());
    if (script == QLatin1String("save"))
        QCOMPARE(m_page->sideMenu()->footerText(), QStringLiteral("menu.txt"));
}

void TestNoteFiles::dimLayerSwallowsAClickOnTheKeypad()
{
    m_page->setTextAndCursor(QStringLiteral("12"), 2);
    openMenu();
    QVERIFY(m_page->dimLayer()->isVisible());

    // A key far right of the panel, in the dimmed part of the body.
    QWidget *key = m_page->keypad()->key(0, 4, 3);
    const QPoint onKey = key->mapTo(m_page.get(), key->rect().center());
    // Keeps the point at least 20 pixels clear of the panel, as a click on the menu itself would
    // prove nothing about the layer.
    QVERIFY(onKey.x() > m_page->sideMenu()->width() + 20);
    // Goes through the window so that the topmost widget at this point receives it; a click sent
    // to the key directly would bypass the layer.
    QTest::mouseClick(m_page->windowHandle(), Qt::LeftButton, {}, onKey);

    QCOMPARE(m_page->text(), QStringLiteral("12"));
    QVERIFY(!m_page->sidebarOpen());
    QVERIFY(!m_page->dimLayer()->isVisible());

    // With the menu closed the same click reaches the key.
    QTest::mouseClick(m_page->windowHandle(), Qt::LeftButton, {}, onKey);
    // Shows that the point really hits a key, so it was the layer that kept the text at "12"
    // before.
    QVERIFY(m_page->text() != QStringLiteral("12"));
}

void TestNoteFiles::menuButtonFollowsTheMenu()
{
    QToolButton *button = m_page->menuButton();
    const QImage menuGlyph = iconMask(icons::icon(icons::Menu, Qt::black));
    const QImage closeGlyph = iconMask(icons::icon(icons::Close, Qt::black));
    // If the two masks were equal, the icon checks below could not tell an open menu from a closed
    // one.
    QVERIFY(menuGlyph != closeGlyph);

    // The second round shows that closing puts the button back into its first state and that it
    // works again from there.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(button->toolTip(), QStringLiteral("Open menu"));
        QCOMPARE(iconMask(button->icon()), menuGlyph);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(m_page->sidebarOpen());
        QCOMPARE(button->toolTip(), QStringLiteral("Close menu"));
        QCOMPARE(iconMask(button->icon()), closeGlyph);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!m_page->sidebarOpen());
    }
}

void TestNoteFiles::menuFormFollowsTheBodyWidth_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("width");

    // The form changes between these two widths: a body of 559 gets the compact menu of 220, one
    // of 560 the full menu of 260.
    QTest::newRow("559") << 559 << true << 220;
    QTest::newRow("560") << 560 << false << 260;
}

void TestNoteFiles::menuFormFollowsTheBodyWidth()
{
    QFETCH(int, available);
    QFETCH(bool, compact);
    QFETCH(int, width);

    QWidget *body = m_page->sideMenu()->parentWidget();
    // The page is wider than its body, so the difference is added: if a page of 900 had a body of
    // 880, it would need 579 for a body of 559.
    m_page->resize(available + m_page->width() - body->width(), m_page->height());
    // Confirms the width before the menu is judged, since one pixel off would test the wrong side
    // of the limit.
    QCOMPARE(body->width(), available);
    openMenu();

    SideMenu *menu = m_page->sideMenu();
    QCOMPARE(menu->isCompact(), compact);
    QCOMPARE(menu->width(), width);
    QCOMPARE(menu->headingText(), compact ? QStringLiteral("TL") : QStringLiteral("Tallyleaf"));
    QCOMPARE(menu->footerLabel()->isVisible(), !compact);
    QCOMPARE(menu->height(), body->height());
}

void TestNoteFiles::quitEndsTheProcessAtOnce()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(quitChildVariable), QStringLiteral("1"));
    // The offscreen platform lets the child show its page without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    // Starts this very program again; the variable in its environment sends main to runQuitChild.
    child.start(QCoreApplication::applicationFilePath(), {});
    // A child that stops to ask about its unsaved text would not finish, and would fail here after
    // a minute.
    QVERIFY(child.waitForFinished(60000));

    // Shows that the child got as far as the click, so the exit code 0 below cannot come from an
    // earlier end.
    QCOMPARE(child.readAllStandardOutput(), QByteArray("clicking Quit\n"));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

// Written out in place of QTEST_MAIN because the same program also serves as the child. The
// variable is looked up after the QApplication exists, which the child's widgets need, and before
// any test could run.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(quitChildVariable))
        return runQuitChild();
    TestNoteFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_note_files.moc"
