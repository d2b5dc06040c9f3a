// SPDX-License-Identifier: GPL-3.0-or-later
// The note's file operations on the real page: the file dialogs are
// answered from a script, the files are real files in a temporary folder.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "app/help_dialog.h"
#include "app/side_menu.h"
#include "app/tallyleaf_page.h"
#include "editor/note_editor.h"
#include "gui_fixture.h"
#include "notes/note_storage.h"

using namespace tallyleaf;
using namespace tallyleaf::testing;
using Action = SideMenu::Action;

// Lets an optional string be a column of a test table, where an empty optional can mean something
// other than an empty string.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

/// Everything a failed or cancelled operation must leave as it was.
struct PageState {
    QString text;
    // Anchor and position are both kept, so a lost or changed selection counts as a difference
    // even when the cursor itself hasn't moved.
    int anchor = 0;
    int position = 0;
    // Empty when the note has no file.
    std::optional<QString> path;
    QString title;
    QString footer;

    // Takes copies, so a state stays as it was while the page goes on changing. Tests take one
    // right before the operation and compare it with a fresh one afterwards.
    static PageState of(const TallyleafPage &page)
    {
        const QTextCursor cursor = page.editor()->textCursor();
        return {page.text(),   cursor.anchor(),      cursor.position(), page.currentPath(),
                page.title(), page.sideMenu()->footerText()};
    }
    bool operator==(const PageState &) const = default;
};

// QCOMPARE finds this overload through the argument's namespace and prints both states when they
// differ. The string is allocated by QTest::toString, and Qt Test frees it after use.
char *toString(const PageState &state)
{
    return QTest::toString(QStringLiteral("text %1, cursor %2-%3, path %4, title %5, footer %6")
                               .arg(state.text.toHtmlEscaped())
                               .arg(state.anchor)
                               .arg(state.position)
                               .arg(state.path.value_or(QStringLiteral("(none)")), state.title, state.footer));
}

} // namespace

// The tests call the page's operations directly rather than through the menu. Each one queues the
// answers for the dialogs it expects, runs the operation, then checks the return value, the page
// and the bytes on disk. The operations return true when they succeed or are cancelled and false
// when they fail.
class NoteFilesTest : public QObject {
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
    void focusComesBackAfterADialog_data();
    void focusComesBackAfterADialog();
    void nonAsciiNamesOpenAndSave_data();
    void nonAsciiNamesOpenAndSave();
    void unexpectedDialogIsClosedNotWaitedFor();

private:
    // Not a slot, so that Qt Test doesn't take it for a test.
    QString openFile(const QString &name, const QByteArray &bytes);

    // Started before and finished after each data row, which gives each row its own queue of
    // answers and its own count of writes.
    ScriptedPage m_fixture;
};

void NoteFilesTest::init()
{
    m_fixture.start({900, 760});
}

void NoteFilesTest::cleanup()
{
    m_fixture.finish();
}

// Puts a file on disk and opens it the way a user would, through the page's Open with a scripted
// answer. Returns the path, or an empty string if the file couldn't be written or opened, so
// callers check for empty before going on.
QString NoteFilesTest::openFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_fixture.dir->filePath(name);
    // The name may contain folders, as in "2024/taxes/Q3 report.final.md"; writing the file would
    // fail if they didn't exist.
    QDir().mkpath(QFileInfo(path).path());
    if (!putFile(path, bytes))
        return {};
    // Must be queued before openNote(), which asks for it during the call.
    m_fixture.storage->openAnswers.push_back(path);
    if (!m_fixture.page->openNote())
        return {};
    return path;
}

void NoteFilesTest::saveWithoutFileGoesThroughSaveAs()
{
    const QString path = m_fixture.dir->filePath(QStringLiteral("budget.txt"));
    // The CR LF in the text must reach the file unchanged, although an editor document keeps line
    // ends in a form of its own.
    m_fixture.page->setTextAndCursor(QStringLiteral("rent = 1200\r\nrent * 12"), 4);
    m_fixture.storage->saveAnswers.push_back(path);

    QVERIFY(m_fixture.page->saveNote());
    // One name is recorded for each save dialog, so the list shows both the suggestion and that
    // the dialog appeared once.
    QCOMPARE(m_fixture.storage->suggestedNames, QStringList{QStringLiteral("note.txt")});
    QCOMPARE(fileBytes(path), QByteArray("rent = 1200\r\nrent * 12"));
    QCOMPARE(m_fixture.page->currentPath(), std::optional<QString>(path));
    QCOMPARE(m_fixture.page->title(), QStringLiteral("Tallyleaf - budget.txt"));
    QCOMPARE(m_fixture.page->titleLabel()->text(), QStringLiteral("Tallyleaf - budget.txt"));
    QCOMPARE(m_fixture.page->sideMenu()->footerText(), QStringLiteral("budget.txt"));
    QVERIFY(m_fixture.page->noticeLabel()->isVisible());
    QCOMPARE(m_fixture.page->noticeLabel()->text(), QStringLiteral("Saved as ") + QDir::toNativeSeparators(path));

    // The second save goes to the same file without a dialog.
    m_fixture.page->setTextAndCursor(QStringLiteral("rent = 1250\r\nrent * 12"), 0);
    QVERIFY(m_fixture.page->saveNote());
    // Still one entry, so no second dialog was asked for. No second answer is queued either.
    QCOMPARE(m_fixture.storage->suggestedNames.size(), 1);
    QCOMPARE(fileBytes(path), QByteArray("rent = 1250\r\nrent * 12"));
    QCOMPARE(m_fixture.page->currentPath(), std::optional<QString>(path));
    QVERIFY(m_fixture.page->noticeLabel()->isVisible());
    // The notice names the path only when the dialog chose it; a save to the known file says just
    // "Saved".
    QCOMPARE(m_fixture.page->noticeLabel()->text(), QStringLiteral("Saved"));
}

// The suggestion is the last part of the path, taken as it is: inner dots stay, as in "Q3
// report.final.md", and no extension is added to "notes".
void NoteFilesTest::saveAsSuggestsTheFileName_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("suggested");

    QTest::newRow("plain name") << "budget.txt"
                                << "budget.txt";
    QTest::newRow("in a subfolder") << "2024/taxes/Q3 report.final.md"
                                    << "Q3 report.final.md";
    QTest::newRow("no extension") << "deep/notes"
                                  << "notes";
}

void NoteFilesTest::saveAsSuggestsTheFileName()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, suggested);

    // Opening a file first gives the page the path from which the suggestion is made.
    const QString path = openFile(relativePath, "1+1");
    QVERIFY(!path.isEmpty());
    const QString copy = m_fixture.dir->filePath(QStringLiteral("copy.note"));
    m_fixture.storage->saveAnswers.push_back(copy);

    QVERIFY(m_fixture.page->saveAsNote());
    QCOMPARE(m_fixture.storage->suggestedNames, QStringList{suggested});
    QCOMPARE(fileBytes(copy), QByteArray("1+1"));
    // After Save as the page belongs to the copy, so a later Save would write there and not to the
    // first file.
    QCOMPARE(m_fixture.page->currentPath(), std::optional<QString>(copy));
    QCOMPARE(m_fixture.page->sideMenu()->footerText(), QStringLiteral("copy.note"));
    QCOMPARE(m_fixture.page->noticeLabel()->text(), QStringLiteral("Saved as ") + QDir::toNativeSeparators(copy));
    // The file that was open is left as it was.
    QCOMPARE(fileBytes(path), QByteArray("1+1"));
}

// There is no row for Save with a file, because that case shows no dialog that could be cancelled.
void NoteFilesTest::cancelChangesNothing_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<Action>("action");

    QTest::newRow("open, no file") << false << Action::Open;
    QTest::newRow("open, with a file") << true << Action::Open;
    QTest::newRow("save, no file") << false << Action::Save;
    QTest::newRow("save as, no file") << false << Action::SaveAs;
    QTest::newRow("save as, with a file") << true << Action::SaveAs;
}

void NoteFilesTest::cancelChangesNothing()
{
    QFETCH(bool, withFile);
    QFETCH(Action, action);

    QString path;
    if (withFile) {
        path = openFile(QStringLiteral("kept.txt"), "a = 2");
        QVERIFY(!path.isEmpty());
    }
    // With a file open, the note now differs from what is on disk, so an operation that quietly
    // loaded the file again would be noticed.
    m_fixture.page->setTextAndCursor(QStringLiteral("1+1\n2*3 // edited"), 3);
    // Taken after the edit, so the edited text and cursor are part of what must survive.
    const PageState before = PageState::of(*m_fixture.page);

    bool completed = false;
    if (action == Action::Open) {
        m_fixture.storage->openAnswers.push_back(std::nullopt);
        completed = m_fixture.page->openNote();
    } else {
        m_fixture.storage->saveAnswers.push_back(std::nullopt);
        completed = action == Action::Save ? m_fixture.page->saveNote() : m_fixture.page->saveAsNote();
    }

    // A cancelled dialog counts as completed, not as failed. The menu relies on the same
    // difference when it decides whether to close.
    QVERIFY(completed);
    QCOMPARE(PageState::of(*m_fixture.page), before);
    QVERIFY(!m_fixture.page->noticeLabel()->isVisible());
    // Counts writes through the page's storage. The test's own files are made with putFile and
    // don't add to it.
    QCOMPARE(m_fixture.storage->writes, 0);
    if (withFile)
        QCOMPARE(fileBytes(path), QByteArray("a = 2"));
}

// The cursor column is the length of the text in UTF-16 units, since opening puts the cursor at
// the end.
void NoteFilesTest::openReplacesTheNote_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");

    QTest::newRow("empty file") << QByteArray() << QString() << 0;
    QTest::newRow("one line") << QByteArray("12*3") << QStringLiteral("12*3") << 4;
    // Both characters of a CR LF count: two lines of 5 + 2 units make 14.
    QTest::newRow("crlf line ends") << QByteArray("a = 1\r\nb = 2\r\n") << QStringLiteral("a = 1\r\nb = 2\r\n") << 14;
    // Four bytes in the file become a surrogate pair in the text, so the cursor is at 2 + 4 = 6.
    QTest::newRow("emoji") << QByteArray("\xF0\x9F\x8D\x95 = 9") << QString::fromUtf16(u"\U0001F355 = 9") << 6;
    // The mark is kept as a character of the note, which makes the text two units long. Dropping
    // it would lose it from the file at the next save.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFx") << QChar(0xFEFF) + QStringLiteral("x") << 2;
}

void NoteFilesTest::openReplacesTheNote()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, cursor);

    // The old cursor at 2 lies in text that goes away, so a position carried over would show in
    // most rows.
    m_fixture.page->setTextAndCursor(QStringLiteral("old note\nwith two lines"), 2);
    const QString path = openFile(QStringLiteral("opened.md"), bytes);
    QVERIFY(!path.isEmpty());

    QCOMPARE(m_fixture.page->text(), text);
    QCOMPARE(m_fixture.page->editor()->textCursor().position(), cursor);
    // An anchor equal to the position means that nothing is selected after opening.
    QCOMPARE(m_fixture.page->editor()->textCursor().anchor(), cursor);
    QVERIFY(m_fixture.page->editor()->hasFocus());
    QCOMPARE(m_fixture.page->currentPath(), std::optional<QString>(path));
    QCOMPARE(m_fixture.page->title(), QStringLiteral("Tallyleaf - opened.md"));
    QCOMPARE(m_fixture.page->sideMenu()->footerText(), QStringLiteral("opened.md"));
    QVERIFY(!m_fixture.page->noticeLabel()->isVisible());
}

void NoteFilesTest::savingWritesBackTheOpenedBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("crlf") << QByteArray("total = 5\r\ntotal * 2\r\n");
    // A CR alone and an LF alone in one file: turning either into the other would change the
    // bytes.
    QTest::newRow("lone cr") << QByteArray("1\r2\n3");
    // The literal is split because a hex escape takes in as many hex digits as follow it: written
    // together, the 4 would become part of the last escape.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "4/2\n");
    QTest::newRow("emoji and accents") << QByteArray("caf\xC3\xA9 \xE2\x98\x95 = 3.5\n\xF0\x9F\x98\x80");
    QTest::newRow("no final line feed") << QByteArray("last");
}

void NoteFilesTest::savingWritesBackTheOpenedBytes()
{
    QFETCH(QByteArray, bytes);

    const QString path = openFile(QStringLiteral("round.txt"), bytes);
    QVERIFY(!path.isEmpty());
    // Replaces the file behind the page's back, so the check below passes only if Save really
    // wrote and didn't skip a note it took for unchanged.
    QVERIFY(putFile(path, "overwritten"));
    QVERIFY(m_fixture.page->saveNote());
    QCOMPARE(fileBytes(path), bytes);

    const QString copy = m_fixture.dir->filePath(QStringLiteral("copy.txt"));
    m_fixture.storage->saveAnswers.push_back(copy);
    QVERIFY(m_fixture.page->saveAsNote());
    // The same note goes out a second time under another name, which checks that the first save
    // didn't alter the text it wrote.
    QCOMPARE(fileBytes(copy), bytes);
}

// An empty optional means that the file is never created, which is different from a file without
// content.
void NoteFilesTest::failedOpenChangesNothing_data()
{
    QTest::addColumn<std::optional<QByteArray>>("bytes");
    QTest::addColumn<QString>("reason");

    const QString notUtf8 = QStringLiteral("not valid UTF-8");
    // E9 starts a sequence of three bytes in UTF-8, but a space follows in place of a continuation
    // byte.
    QTest::newRow("latin-1 text") << std::optional<QByteArray>("caf\xE9 = 1") << notUtf8;
    // C0 B1 would decode to 0x31, the digit 1, which has to be written as one byte; UTF-8 forbids
    // the longer form.
    QTest::newRow("overlong form") << std::optional<QByteArray>("1+\xC0\xB1") << notUtf8;
    // E2 82 are the first two bytes of a sequence of three, so the error shows only at the end of
    // the data.
    QTest::newRow("cut off at the end") << std::optional<QByteArray>("ok\n\xE2\x82") << notUtf8;
    // The reason is left empty because its wording comes from the system; only the path in the
    // warning is checked.
    QTest::newRow("missing file") << std::optional<QByteArray>() << QString();
}

void NoteFilesTest::failedOpenChangesNothing()
{
    QFETCH(std::optional<QByteArray>, bytes);
    QFETCH(QString, reason);

    // With a file already open there is a path, a title and a footer that a failed Open could
    // wrongly replace.
    const QString kept = openFile(QStringLiteral("kept.txt"), "x = 1");
    QVERIFY(!kept.isEmpty());
    m_fixture.page->setTextAndCursor(QStringLiteral("x = 1\nx * 4"), 6);
    const PageState before = PageState::of(*m_fixture.page);

    const QString path = m_fixture.dir->filePath(QStringLiteral("bad.txt"));
    if (bytes)
        QVERIFY(putFile(path, *bytes));
    m_fixture.storage->openAnswers.push_back(path);
    // Expects the path, then anything, then the reason. With an empty reason the pattern asks for
    // the path alone.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(QDir::toNativeSeparators(path)) + QStringLiteral(".*") +
                                                          QRegularExpression::escape(reason)));

    // False here, where a cancelled Open gives true.
    QVERIFY(!m_fixture.page->openNote());
    QCOMPARE(PageState::of(*m_fixture.page), before);
    QVERIFY(!m_fixture.page->noticeLabel()->isVisible());
}

// An empty target means that the write goes to the open file without a dialog. An empty failure
// means that no error is scripted and the write has to fail by itself, as it does when the folder
// is missing.
void NoteFilesTest::failedWriteChangesNothing_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("target");
    QTest::addColumn<std::optional<QString>>("failure");

    const auto full = std::optional<QString>(QStringLiteral("No space left on device"));
    QTest::newRow("save") << true << Action::Save << QString() << full;
    QTest::newRow("save as, with a file") << true << Action::SaveAs << "other.txt" << full;
    QTest::newRow("save, no file") << false << Action::Save << "first.txt" << full;
    QTest::newRow("save as into a missing folder")
        << true << Action::SaveAs << "missing/folder/x.txt" << std::optional<QString>();
}

void NoteFilesTest::failedWriteChangesNothing()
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
    m_fixture.page->setTextAndCursor(QStringLiteral("new = 2"), 3);
    const PageState before = PageState::of(*m_fixture.page);
    // The path the write is aimed at, which is also the one the warning must name: the open file
    // when there is no target, otherwise the answer given to the dialog.
    const QString written = target.isEmpty() ? path : m_fixture.dir->filePath(target);
    if (!target.isEmpty())
        m_fixture.storage->saveAnswers.push_back(written);
    // Comes after openFile(), so the setup isn't affected. An empty optional leaves the storage to
    // its real result.
    m_fixture.storage->failWritesWith = failure;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(QDir::toNativeSeparators(written)) + QStringLiteral(".*") +
                                                          QRegularExpression::escape(failure.value_or(QString()))));

    QVERIFY(!(action == Action::Save ? m_fixture.page->saveNote() : m_fixture.page->saveAsNote()));
    QCOMPARE(PageState::of(*m_fixture.page), before);
    QVERIFY(!m_fixture.page->noticeLabel()->isVisible());
    // The old content must still be complete: a write that cut the file short before it failed
    // would show here.
    if (withFile)
        QCOMPARE(fileBytes(path), QByteArray("old = 1\r\n"));
    // A failed write to a new name must leave no file behind, not even an empty one.
    if (!target.isEmpty())
        QVERIFY(!QFileInfo::exists(written));
}

void NoteFilesTest::newAfterOpenForgetsTheFile()
{
    const QString path = openFile(QStringLiteral("groceries.note"), "milk = 2 * 1.2\n");
    QVERIFY(!path.isEmpty());
    QCOMPARE(m_fixture.page->title(), QStringLiteral("Tallyleaf - groceries.note"));

    // Forgetting the file has to reach the path, both titles and the footer, so each is checked.
    // If only the path stayed, the next Save would put the new note over groceries.note without
    // asking.
    m_fixture.page->newNote();
    QCOMPARE(m_fixture.page->text(), QString());
    QCOMPARE(m_fixture.page->editor()->textCursor().position(), 0);
    QCOMPARE(m_fixture.page->currentPath(), std::nullopt);
    QCOMPARE(m_fixture.page->title(), QStringLiteral("Tallyleaf"));
    QCOMPARE(m_fixture.page->titleLabel()->text(), QStringLiteral("Tallyleaf"));
    QCOMPARE(m_fixture.page->sideMenu()->footerText(), QStringLiteral("Unsaved note"));
    // New affects the page alone; the file on disk keeps its content.
    QCOMPARE(fileBytes(path), QByteArray("milk = 2 * 1.2\n"));
    QCOMPARE(m_fixture.storage->writes, 0);
}

namespace {

/// Stands in for a dialog's own window: a modal window that takes the
/// keyboard while it is open and, once closed, leaves no window active, as
/// a native dialog can.
void takeKeyboardAway(QWidget *editor)
{
    // A local window: it is destroyed on return, and with it goes the active window. The function
    // therefore has to finish before the page tries to get the focus back.
    QLineEdit standIn;
    // Blocks input to the page's window, as a real dialog does.
    standIn.setWindowModality(Qt::ApplicationModal);
    standIn.show();
    standIn.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&standIn));
    standIn.setFocus();
    QVERIFY(standIn.hasFocus());
    // Checks the premise of the test: if the editor had kept the focus, getting it back would
    // prove nothing.
    QVERIFY(!editor->hasFocus());
}

} // namespace

// Both answers are tried for Open and Save as, since a chosen file and a cancelled dialog end the
// operation differently. The help row makes no use of answered.
void NoteFilesTest::focusComesBackAfterADialog_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("answered");

    QTest::newRow("open") << Action::Open << true;
    QTest::newRow("open, cancelled") << Action::Open << false;
    QTest::newRow("save as") << Action::SaveAs << true;
    QTest::newRow("save as, cancelled") << Action::SaveAs << false;
    QTest::newRow("save without a file, cancelled") << Action::Save << false;
    QTest::newRow("help") << Action::Help << true;
}

void NoteFilesTest::focusComesBackAfterADialog()
{
    QFETCH(Action, action);
    QFETCH(bool, answered);

    TallyleafPage &page = *m_fixture.page;
    const QString path = m_fixture.dir->filePath(QStringLiteral("focus.txt"));
    QVERIFY(putFile(path, "2 * 21"));
    // A widget has the focus only while its window is active, so the check of the editor below
    // would fail without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.setTextAndCursor(QStringLiteral("1 + 1"), 5);
    QVERIFY(page.editor()->hasFocus());

    const std::optional<QString> answer = answered ? std::optional<QString>(path) : std::nullopt;
    // Runs while the scripted dialog is being answered, so the focus is lost in the middle of the
    // operation, just as it would be with a real dialog. It refers to page and is cleared after
    // use.
    m_fixture.storage->whileDialogIsOpen = [&page] { takeKeyboardAway(page.editor()); };
    switch (action) {
    case Action::Open:
        m_fixture.storage->openAnswers.push_back(answer);
        QVERIFY(page.openNote());
        break;
    case Action::Save:
    case Action::SaveAs:
        m_fixture.storage->saveAnswers.push_back(answer);
        QVERIFY(action == Action::Save ? page.saveNote() : page.saveAsNote());
        break;
    case Action::Help:
        m_fixture.watchdog.allow<HelpDialog>();
        // Queued before showHelp() because that call returns only when the dialog has closed; the
        // timer fires inside the dialog's own event loop. Having page as its context stops the
        // call if the page is gone.
        QTimer::singleShot(0, &page, [&page] {
            auto *dialog = qobject_cast<HelpDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            takeKeyboardAway(page.editor());
            // Closes the dialog, which lets showHelp() return.
            dialog->reject();
        });
        page.showHelp();
        break;
    default:
        QFAIL("no dialog for this action");
    }
    // A failed check inside takeKeyboardAway() or the timer's function returns only from there, so
    // the test has to look for it here.
    QVERIFY(!QTest::currentTestFailed());
    m_fixture.storage->whileDialogIsOpen = nullptr;

    // Retried, because activating a window and moving the focus can take a few turns of the event
    // loop.
    QTRY_VERIFY(page.editor()->hasFocus());
    QCOMPARE(QApplication::activeWindow(), page.window());
    // Keys given to the window reach the note again.
    QVERIFY(page.editor()->textCursor().position() > 0);
    // Sent to the window and not to the editor, so it reaches the note only if the focus is really
    // there. The cursor has to be past 0 beforehand for the move to show: it is at 6 after opening
    // "2 * 21" and at 5 otherwise.
    QTest::keyClick(page.window()->windowHandle(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(page.editor()->textCursor().position(), 0);
}

// Folder and file name are both outside ASCII, so each part of the path is tested. The emoji row
// needs surrogate pairs, and two of the names contain spaces as well.
void NoteFilesTest::nonAsciiNamesOpenAndSave_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");

    QTest::newRow("cyrillic") << QStringLiteral("Заметки") << QStringLiteral("Бюджет.txt");
    QTest::newRow("cjk") << QStringLiteral("笔记") << QStringLiteral("家計簿 メモ.note");
    QTest::newRow("emoji") << QStringLiteral("\U0001F4DD notes") << QStringLiteral("\U0001F355 pizza \U0001F600.md");
}

void NoteFilesTest::nonAsciiNamesOpenAndSave()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);

    // The path as the platform writes it: with backslashes on Windows. Only
    // the name after the last separator is shown.
    const QString path = QDir::toNativeSeparators(openFile(folder + u'/' + name, "a = 6\r\na * 7"));
    // An empty result from openFile() stays empty after the separators are changed, so a failure
    // is still seen here.
    QVERIFY(!path.isEmpty());
    QCOMPARE(m_fixture.page->text(), QStringLiteral("a = 6\r\na * 7"));
    QCOMPARE(m_fixture.page->title(), QStringLiteral("Tallyleaf - ") + name);
    QCOMPARE(m_fixture.page->titleLabel()->text(), QStringLiteral("Tallyleaf - ") + name);
    QCOMPARE(m_fixture.page->sideMenu()->footerText(), name);
    // "[*]" is Qt's place for the mark of a modified document. windowTitle() returns it as it was
    // set; Qt replaces it only on screen.
    QCOMPARE(m_fixture.page->window()->windowTitle(), QStringLiteral("Tallyleaf - ") + name + QStringLiteral("[*]"));

    m_fixture.page->setTextAndCursor(QStringLiteral("a = 6\r\na * 8"), 0);
    QVERIFY(m_fixture.page->saveNote());
    QCOMPARE(fileBytes(path), QByteArray("a = 6\r\na * 8"));

    // The digit in front gives the copy another name in the same folder, so that it can't be
    // mistaken for the first file.
    const QString copy = QDir::toNativeSeparators(m_fixture.dir->filePath(folder + u'/' + u'2' + name));
    m_fixture.storage->saveAnswers.push_back(copy);
    QVERIFY(m_fixture.page->saveAsNote());
    QCOMPARE(fileBytes(copy), QByteArray("a = 6\r\na * 8"));
    QCOMPARE(m_fixture.page->sideMenu()->footerText(), u'2' + name);
    // The notice gives the whole path in the platform's own form.
    QCOMPARE(m_fixture.page->noticeLabel()->text(), QStringLiteral("Saved as ") + copy);
    // Looks the copy up under the path with forward slashes, which shows that both ways of writing
    // the path lead to one file.
    QVERIFY(QFileInfo::exists(m_fixture.dir->filePath(folder + u'/' + u'2' + name)));
}

void NoteFilesTest::unexpectedDialogIsClosedNotWaitedFor()
{
    // A page over the platform's own dialogs: its open dialog would wait for
    // a user. The watchdog closes it, so Open ends as cancelled.
    auto page = showPage({600, 500});
    QVERIFY(page);
    page->setTextAndCursor(QStringLiteral("kept = 1"), 2);
    // Returns at all only because the watchdog closes the dialog. The result is true, as for any
    // cancelled Open.
    QVERIFY(page->openNote());
    QCOMPARE(page->text(), QStringLiteral("kept = 1"));
    // The watchdog records the class name of what it closed, so a surprise dialog can be named in
    // the test's result.
    QCOMPARE(m_fixture.watchdog.unexpected(), QStringList{QStringLiteral("QFileDialog")});
    // This dialog was expected, so its record is cleared before cleanup() finishes the fixture.
    m_fixture.watchdog.reset();
}

QTEST_MAIN(NoteFilesTest)
#include "note_files_test.moc"
