// SPDX-License-Identifier: GPL-3.0-or-later
// Every character of a note, whatever its code point, through the editor, the
// clipboard and the files: what goes in comes out unchanged.

#include "editor/document_text.h"
#include "editor/note_editor.h"
#include "editor/windows_clipboard.h"
#include "app/tallyleaf_page.h"
#include "notes/note_storage.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTextBlock>

using namespace tallyleaf;

namespace {

/// Answers both file dialogs with one path and reads and writes real files.
class OnePathStorage : public NoteStorage {
public:
    // Where both dialogs point. A path is always returned, so the page never sees a cancelled
    // dialog through this class.
    QString path;

    std::optional<QString> chooseFileToOpen(QWidget *) override { return path; }
    std::optional<QString> chooseSaveLocation(QWidget *, const QString &) override { return path; }
    std::variant<QByteArray, StorageError> readFile(const QString &p) override { return m_files.readFile(p); }
    std::optional<StorageError> writeFile(const QString &p, const QByteArray &bytes) override
    {
        return m_files.writeFile(p, bytes);
    }

private:
    // Does the real reading and writing, so what the page saves can be checked on disk with a
    // separate QtNoteStorage.
    QtNoteStorage m_files;
};

// Builds text from numbers, so characters that are invisible or awkward in a literal stay readable
// in the test. A code point above 0xFFFF adds two code units: 0x1F600 makes the text longer by 2.
QString codePoints(std::initializer_list<char32_t> points)
{
    QString out;
    for (char32_t c : points)
        out += QChar::fromUcs4(c);
    return out;
}

/// What another program reads from the clipboard for the note characters
/// `note`: Windows ends clipboard lines with CR LF.
QString clipboardTextFor(const QString &note)
{
#ifdef Q_OS_WIN
    return windowsclipboard::outgoing(note);
#else
    return note;
#endif
}

/// The note characters that text `text` from another program gives in a
/// note whose lines end with `lineBreak`.
QString pastedFromElsewhere(const QString &text, const QString &lineBreak)
{
#ifdef Q_OS_WIN
    return windowsclipboard::incoming(text, lineBreak);
#else
    Q_UNUSED(lineBreak);
    return text;
#endif
}

/// Notes that hold each kind of character the editor treats specially.
void addSpecialNotes()
{
    // Five tests share these rows: copy, cut, paste, drop and the file round trip. Each note must
    // come through whole, with line breaks adapted only where the Windows clipboard is involved.
    QTest::addColumn<QString>("note");
    QTest::newRow("carriage return inside a line") << QStringLiteral("1+1\r2+2");
    QTest::newRow("CR LF line ends") << QStringLiteral("1+1\r\n2+2\r\n");
    QTest::newRow("lone CR at the end") << QStringLiteral("3*3\r");
    // QTextDocument uses U+2028 for a line break inside a block and U+2029 for the break between
    // blocks, so as note characters both could be mistaken for structure.
    QTest::newRow("line separator") << codePoints({'1', 0x2028, '2'});
    QTest::newRow("paragraph separator") << codePoints({'1', 0x2029, '2', '\n', 0x2029});
    // QTextDocument's plain text turns no-break spaces into ordinary ones, so a note read that way
    // would come back changed.
    QTest::newRow("no-break space") << codePoints({'1', 0xA0, '0', '0', '0', '+', '1'});
    QTest::newRow("surrogate pair") << codePoints({'5', '+', 0x1F600, '\n', '6'});
    QTest::newRow("earlier stand-in code points") << codePoints({0xFFF0, 0xFFF1, '\r', 0xFFF2, 0xFFF3, 0x2029});
    // QTextDocument marks the beginning and end of a frame with U+FDD0 and U+FDD1.
    QTest::newRow("frame markers") << codePoints({0xFDD0, 'a', 0xFDD1, '\r'});
    QTest::newRow("first free code points") << codePoints({0xFFF4, 0xFFF8, 0x2065, 0xFDD2, '\r', 0xE000});
    // The explicit length keeps the characters after the NUL, where fromUtf16 would otherwise
    // stop.
    QTest::newRow("NUL") << QString::fromUtf16(u"a\0b\r", 4);
}

/// A random note from every class of code point: plain, any of the basic
/// plane, supplementary, noncharacters, the code points the editor is most
/// likely to use internally, line breaks of every kind, NUL.
QString randomNote(QRandomGenerator &random, int length)
{
    static const QList<char32_t> special {'\r', '\n', 0x2028, 0x2029, 0, 0xA0, 0xFDD0, 0xFDD1, 0xFFFE, 0xFFFF,
                                          0xFFFC, 0xFFFD, 0xFEFF, 0x1FFFE, 0x10FFFF};
    // Here length counts rounds, not code units: a round may add a surrogate pair or CR LF, so the
    // note can be up to twice as long.
    QString out;
    for (int i = 0; i < length; ++i) {
        switch (random.bounded(7)) {
        case 0: out += QChar(char16_t(random.bounded(0x20, 0x7F))); break;
        case 1: {
            // The upper bound is exclusive, so this draws 0x80 to 0xFFFD; 0xFFFE and 0xFFFF come
            // from the special list.
            char32_t c = char32_t(random.bounded(0x80, 0xFFFE));
            // Moves a surrogate down to an ordinary character, 0xD800 to 0xD000 and 0xDFFF to
            // 0xD7FF, so a random note never holds half a pair. A lone surrogate would not survive
            // the save as UTF-8.
            if (c >= 0xD800 && c <= 0xDFFF)
                c -= 0x800;
            out += QChar::fromUcs4(c);
            break;
        }
        case 2: out += QChar::fromUcs4(char32_t(random.bounded(0x10000, 0x110000))); break;
        case 3: out += QChar::fromUcs4(char32_t(0xFDD0 + random.bounded(32))); break;
        case 4: out += QChar::fromUcs4(char32_t(0xFFF0 + random.bounded(9))); break;
        case 5: out += QStringLiteral("\r\n"); break;
        // Takes the remaining value, 6.
        default: out += QChar::fromUcs4(special[random.bounded(special.size())]); break;
        }
    }
    return out;
}

/// Every code point of the basic plane but the surrogates, and pairs that use
/// every surrogate code unit, less `leftOut`.
QString everyCodeUnit(const QList<char16_t> &leftOut)
{
    QString out;
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        // Surrogates are passed over here because they may appear only in pairs, which the next
        // loop adds.
        if ((c < 0xD800 || c > 0xDFFF) && !leftOut.contains(char16_t(c)))
            out += QChar(char16_t(c));
    }
    // Round i gives the pair D800+i, DC00+i, so 1024 pairs use each of the 2048 surrogates once.
    // For i = 1 the code point is 0x10401, stored as D801 DC01; the last is 0x10FFFF.
    for (char32_t i = 0; i < 0x400; ++i)
        out += QChar::fromUcs4(0x10000 + (i << 10) + i);
    return out;
}

} // namespace

// Drives a real page the way a user does, with keys, mouse clicks, drops and the clipboard, and
// compares what comes out with the note that went in. Each row gets a new page and folder from
// init. Results are read from the page, from the blocks of its document, from the clipboard or
// from the file, so a fault in one route is not hidden by another.
class NoteTextFidelityTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void copyGivesTheNoteCharacters_data() { addSpecialNotes(); }
    void copyGivesTheNoteCharacters();
    void copyOfPartGivesThatPart_data();
    void copyOfPartGivesThatPart();
    void cutTakesTheNoteCharacters_data() { addSpecialNotes(); }
    void cutTakesTheNoteCharacters();
    void pasteKeepsEveryCharacter_data() { addSpecialNotes(); }
    void pasteKeepsEveryCharacter();
    void richTextPastesAsPlainText_data();
    void richTextPastesAsPlainText();
    void dropKeepsEveryCharacter_data() { addSpecialNotes(); }
    void dropKeepsEveryCharacter();
    void windowsClipboardLineBreaks_data();
    void windowsClipboardLineBreaks();
    void pastedLineBreaksFollowTheNote_data();
    void pastedLineBreaksFollowTheNote();
    void enteredCodePointsKeepTheirMeaning();
    void undoAfterANewStandInRestoresTheNote();
    void everyCodePointClassRoundTrips();
    void fileBytesRoundTrip_data() { addSpecialNotes(); }
    void fileBytesRoundTrip();
    void noteOfNearlyEveryCodeUnit_data();
    void noteOfNearlyEveryCodeUnit();
    void loneSurrogateIsWrittenAsReplacementCharacter_data();
    void loneSurrogateIsWrittenAsReplacementCharacter();
    void backspaceOverHalfAPairSavesReplacementCharacter();

private:
    void setNote(const QString &note, qsizetype cursor);
    void switchEditModeOn();
    /// The note read back line by line from the document's blocks.
    QStringList linesFromBlocks() const;

    // Declared before the page, so that if both are still set when the test object goes, the page
    // is destroyed first.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TallyleafPage> m_page;
    // Not owned: the page holds the storage. The pointer is good from init until cleanup destroys
    // the page.
    OnePathStorage *m_storage = nullptr;
};

// Qt Test calls this before every row, so no row sees the note, edit mode or undo history of
// another.
void NoteTextFidelityTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    auto storage = std::make_unique<OnePathStorage>();
    // Taken before the move below, which leaves the local pointer empty.
    m_storage = storage.get();
    m_storage->path = m_dir->filePath(QStringLiteral("note.txt"));
    m_page = std::make_unique<TallyleafPage>(std::move(storage));
    m_page->resize(700, 760);
    m_page->show();
    // Keys and mouse clicks are sent to the widgets afterwards, so the window has to be on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    // Text left by an earlier row could otherwise make a copy that did nothing look right.
    QGuiApplication::clipboard()->clear();
}

void NoteTextFidelityTest::cleanup()
{
    // The page goes first, while the folder its storage points into still exists.
    m_page.reset();
    m_dir.reset();
}

// Sets the note and checks at once that it reads back the same, so a later mismatch belongs to the
// step under test. A failed check returns from this helper only; the test is marked as failed, but
// its slot runs on.
void NoteTextFidelityTest::setNote(const QString &note, qsizetype cursor)
{
    m_page->setTextAndCursor(note, cursor);
    QCOMPARE(m_page->text(), note);
}

// Tests call this before they cut, paste, drop or enter text through the editor. Copying is tested
// without it, as it does not change the note.
void NoteTextFidelityTest::switchEditModeOn()
{
    QTest::mouseClick(m_page->editModeButton(), Qt::LeftButton);
    QVERIFY(m_page->editMode());
}

QStringList NoteTextFidelityTest::linesFromBlocks() const
{
    const QTextDocument &document = *m_page->editor()->document();
    const documenttext::StandIns &standIns = documenttext::standIns(document);
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines << documenttext::noteText(standIns, block.text());
    return lines;
}

void NoteTextFidelityTest::copyGivesTheNoteCharacters()
{
    QFETCH(QString, note);
    setNote(note, 0);
    QTest::keyClick(m_page->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_page->editor(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardTextFor(note));
    QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasHtml());
    // Pasted back into the program, the copy is the note's own characters.
    switchEditModeOn();
    // Starts from an empty note, which has no line break to follow. A note with CR LF must still
    // get it back, so the paste cannot simply go by the line break of the note it lands in.
    setNote(QString(), 0);
    QTest::keyClick(m_page->editor(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_page->text(), note);
}

void NoteTextFidelityTest::copyOfPartGivesThatPart_data()
{
    QTest::addColumn<QString>("note");
    // Positions in code units, the end exclusive: 2 to 6 in "1+1\r\n2+2" selects "1\r\n2".
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("CR LF in the middle") << QStringLiteral("1+1\r\n2+2") << 2 << 6;
    QTest::newRow("lone CR") << QStringLiteral("a\rb\nc") << 1 << 2;
    QTest::newRow("paragraph separator") << codePoints({'x', 0x2029, 'y'}) << 1 << 3;
    QTest::newRow("line break only") << QStringLiteral("ab\ncd") << 2 << 3;
    // The selection is U+FFF0 and the second CR. The first must be copied as itself and the second
    // as a CR, so the two may not share a code point in the document.
    QTest::newRow("a stand-in's own code point") << codePoints({'\r', 0xFFF0, '\r'}) << 1 << 3;
}

void NoteTextFidelityTest::copyOfPartGivesThatPart()
{
    QFETCH(QString, note);
    QFETCH(int, from);
    QFETCH(int, to);
    setNote(note, from);
    // Shift+Right selects one code unit at a time here: none of the rows
    // selects half of a pair.
    for (int i = from; i < to; ++i)
        QTest::keyClick(m_page->editor(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(m_page->editor(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardTextFor(note.mid(from, to - from)));
}

void NoteTextFidelityTest::cutTakesTheNoteCharacters()
{
    QFETCH(QString, note);
    setNote(note, 0);
    switchEditModeOn();
    QTest::keyClick(m_page->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_page->editor(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardTextFor(note));
    // The clipboard alone would not tell a cut from a copy; the note must be empty as well.
    QCOMPARE(m_page->text(), QString());
}

void NoteTextFidelityTest::pasteKeepsEveryCharacter()
{
    QFETCH(QString, note);
    setNote(QStringLiteral("x\ry"), 1);
    switchEditModeOn();
    QGuiApplication::clipboard()->setText(note);
    QTest::keyClick(m_page->editor(), Qt::Key_V, Qt::ControlModifier);
    // The note has no line feed, so on Windows the pasted line breaks become "\n". Its lone CR
    // does not count as a line break to follow.
    const QString expected = u'x' + pastedFromElsewhere(note, QStringLiteral("\n")) + QStringLiteral("\ry");
    QCOMPARE(m_page->text(), expected);
    QCOMPARE(m_page->lines(), expected.split(u'\n'));
    QCOMPARE(linesFromBlocks(), expected.split(u'\n'));
    QCOMPARE(m_page->editor()->textCursor().position(), expected.size() - 2);
}

void NoteTextFidelityTest::richTextPastesAsPlainText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("expected");
    QTest::newRow("rich text only") << QStringLiteral("<p><b>12</b>*<i>3</i></p>") << QString()
                                    << QStringLiteral("12*3");
    // The two forms disagree on purpose: "wrong" in the note would mean that the HTML was used
    // although plain text was there.
    QTest::newRow("rich text with its plain text") << QStringLiteral("<p><b>wrong</b></p>")
                                                   << QStringLiteral("7+\r8") << QStringLiteral("7+\r8");
}

void NoteTextFidelityTest::richTextPastesAsPlainText()
{
    QFETCH(QString, html);
    QFETCH(QString, plain);
    QFETCH(QString, expected);
    switchEditModeOn();
    // Allocated with new because the clipboard takes ownership in setMimeData.
    auto *data = new QMimeData;
    data->setHtml(html);
    // The first row offers no plain text at all, which is not the same as offering an empty one.
    if (!plain.isEmpty())
        data->setText(plain);
    QGuiApplication::clipboard()->setMimeData(data);
    QTest::keyClick(m_page->editor(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_page->text(), expected);
}

void NoteTextFidelityTest::dropKeepsEveryCharacter()
{
    QFETCH(QString, note);
    setNote(QString(), 0);
    switchEditModeOn();
    // In a scroll area such as the editor, drag and drop events arrive at the viewport.
    QWidget *viewport = m_page->editor()->viewport();
    const QPoint at(10, 10);
    QMimeData data;
    data.setText(note);
    // Sent in the order Qt delivers them for a real drag: enter, move, drop. The data lives on the
    // stack and must outlast all three, since the events only point to it.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(m_page->text(), pastedFromElsewhere(note, QStringLiteral("\n")));
}

void NoteTextFidelityTest::windowsClipboardLineBreaks_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("backIntoLf");
    QTest::addColumn<QString>("backIntoCrLf");

    QTest::newRow("one line") << "1+1"
                              << "1+1"
                              << "1+1"
                              << "1+1";
    QTest::newRow("LF lines") << "a = 2\na * 3\n"
                              << "a = 2\r\na * 3\r\n"
                              << "a = 2\na * 3\n"
                              << "a = 2\r\na * 3\r\n";
    QTest::newRow("CR LF lines") << "a = 2\r\na * 3"
                                 << "a = 2\r\na * 3"
                                 << "a = 2\na * 3"
                                 << "a = 2\r\na * 3";
    // Going out, both kinds of line end become CR LF, so the clipboard text alone can no longer
    // tell which line had which.
    QTest::newRow("mixed") << "1\r\n2\n3"
                           << "1\r\n2\r\n3"
                           << "1\n2\n3"
                           << "1\r\n2\r\n3";
    // The CR before "2" and the one at the end have no line feed after them, so only the "\n" in
    // between changes.
    QTest::newRow("lone CR stays") << "1\r2\n\r"
                                   << "1\r2\r\n\r"
                                   << "1\r2\n\r"
                                   << "1\r2\r\n\r";
    // Only the CR next to the line feed belongs to the line break. Pasted into an LF note the pair
    // becomes "\n" and the first CR stays, which leaves "x\r\n".
    QTest::newRow("CR before CR LF") << "x\r\r\n"
                                     << "x\r\r\n"
                                     << "x\r\n"
                                     << "x\r\r\n";
    QTest::newRow("empty lines") << "\n\n"
                                 << "\r\n\r\n"
                                 << "\n\n"
                                 << "\r\n\r\n";
}

// Calls the conversion functions directly, so these rules are checked on every platform and not
// just where the clipboard uses them.
void NoteTextFidelityTest::windowsClipboardLineBreaks()
{
    QFETCH(QString, note);
    QFETCH(QString, out);
    QFETCH(QString, backIntoLf);
    QFETCH(QString, backIntoCrLf);

    QCOMPARE(windowsclipboard::outgoing(note), out);
    QCOMPARE(windowsclipboard::incoming(out, u"\n"), backIntoLf);
    QCOMPARE(windowsclipboard::incoming(out, u"\r\n"), backIntoCrLf);
    // Text whose line ends were not made CR LF first must give the same result.
    QCOMPARE(windowsclipboard::incoming(note, u"\n"), backIntoLf);

    // A copy carries the note's own characters beside the clipboard text,
    // and gives them back whatever the note's line break.
    QMimeData copy;
    windowsclipboard::fill(copy, note);
    QCOMPARE(copy.text(), out);
    // For the mixed row this returns "1\r\n2\n3" exactly, which the clipboard text could not do.
    QCOMPARE(windowsclipboard::pasted(copy, u"\r\n"), note);
    QCOMPARE(windowsclipboard::pasted(copy, u"\n"), note);
    // Text from elsewhere takes the note's line break.
    QMimeData foreign;
    foreign.setText(out);
    QCOMPARE(windowsclipboard::pasted(foreign, u"\n"), backIntoLf);
    QCOMPARE(windowsclipboard::pasted(foreign, u"\r\n"), backIntoCrLf);
}

void NoteTextFidelityTest::pastedLineBreaksFollowTheNote_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("clipboard");
    // The text expected in the note on Windows only; on other platforms the clipboard column
    // itself is expected.
    QTest::addColumn<QString>("onWindows");

    QTest::newRow("CR LF into a CR LF note") << "a = 1\r\nb = 2"
                                             << "c = 3\r\nd = 4"
                                             << "c = 3\r\nd = 4";
    QTest::newRow("LF into a CR LF note") << "a = 1\r\nb = 2"
                                          << "c = 3\nd = 4"
                                          << "c = 3\r\nd = 4";
    QTest::newRow("CR LF into an LF note") << "a = 1\nb = 2"
                                           << "c = 3\r\nd = 4"
                                           << "c = 3\nd = 4";
    // A note without a line break gives nothing to follow, and the paste then uses "\n".
    QTest::newRow("CR LF into a one-line note") << "a = 1"
                                                << "c = 3\r\n"
                                                << "c = 3\n";
    // The note has both kinds. Its first line break is "\n", so that is what the pasted break
    // becomes, even though CR LF follows later.
    QTest::newRow("only the first line break counts") << "a = 1\nb = 2\r\n"
                                                      << "c\r\nd"
                                                      << "c\nd";
}

void NoteTextFidelityTest::pastedLineBreaksFollowTheNote()
{
    QFETCH(QString, note);
    QFETCH(QString, clipboard);
    QFETCH(QString, onWindows);

    // With the cursor at 0 the pasted text lands in front, so the result is the paste followed by
    // the unchanged note.
    setNote(note, 0);
    switchEditModeOn();
    QGuiApplication::clipboard()->setText(clipboard);
    QTest::keyClick(m_page->editor(), Qt::Key_V, Qt::ControlModifier);
#ifdef Q_OS_WIN
    QCOMPARE(m_page->text(), onWindows + note);
#else
    // Elsewhere the clipboard's characters go in as they are.
    QCOMPARE(m_page->text(), clipboard + note);
#endif
}

void NoteTextFidelityTest::enteredCodePointsKeepTheirMeaning()
{
    // The first carriage return takes the first free code point as its
    // stand-in; entering that code point afterwards (here through an input
    // method, as keys only type printable characters) must still give itself.
    setNote(QStringLiteral("1\r2"), 3);
    switchEditModeOn();
    const QString typed = codePoints({0xFFF0, 0xFFF1, 0x2065});
    QInputMethodEvent commit;
    commit.setCommitString(typed);
    QCoreApplication::sendEvent(m_page->editor(), &commit);
    QCOMPARE(m_page->text(), QStringLiteral("1\r2") + typed);
    // Still a single line: neither the CR nor any of the entered code points may split the block.
    QCOMPARE(linesFromBlocks(), QStringList {QStringLiteral("1\r2") + typed});
}

void NoteTextFidelityTest::undoAfterANewStandInRestoresTheNote()
{
    setNote(QStringLiteral("a\rb"), 3);
    switchEditModeOn();
    const QString steps[] = {codePoints({0xFFF0}), QStringLiteral("\r"), codePoints({0xFFF1, 0x2029})};
    // The text after every step, starting with the note itself: four entries for three pastes.
    // Both loops below walk through this list.
    QStringList states {m_page->text()};
    for (const QString &step : steps) {
        QGuiApplication::clipboard()->setText(step);
        QTest::keyClick(m_page->editor(), Qt::Key_V, Qt::ControlModifier);
        states << states.last() + step;
        QCOMPARE(m_page->text(), states.last());
    }
    for (qsizetype i = states.size() - 2; i >= 0; --i) {
        QTest::keyClick(m_page->editor(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_page->text(), states[i]);
    }
    // Redo goes forward again through entries 1 to 3, so the note must also be right when undone
    // text returns.
    for (qsizetype i = 1; i < states.size(); ++i) {
        QTest::keyClick(m_page->editor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_page->text(), states[i]);
    }
}

void NoteTextFidelityTest::everyCodePointClassRoundTrips()
{
    // A fixed seed, so that a failure names a note that can be had again.
    QRandomGenerator random(20261215);
    for (int round = 0; round < 300; ++round) {
        const QString note = randomNote(random, int(random.bounded(0, 40)));
        // At least one round, so there is always something to insert; the note itself may be
        // empty.
        const QString pasted = randomNote(random, int(random.bounded(1, 12)));
        const int at = int(random.bounded(note.size() + 1));
        // The note holds whole pairs only, so a low surrogate here means the position is inside
        // one. Inserting there would leave two lone halves, which a saved file cannot keep.
        if (at > 0 && at < note.size() && note[at].isLowSurrogate())
            continue;
        m_page->setTextAndCursor(note, at);
        QCOMPARE(m_page->text(), note);
        QCOMPARE(linesFromBlocks(), note.split(u'\n'));

        const QString edited = note.left(at) + pasted + note.mid(at);
        // Goes in without the clipboard, so no line break is converted and the plain concatenation
        // above is right on every platform.
        m_page->insert(pasted);
        QCOMPARE(m_page->text(), edited);
        QCOMPARE(linesFromBlocks(), edited.split(u'\n'));

        // A save writes the note's own characters, which read back the same.
        QVERIFY(m_page->saveAsNote());
        const auto back = decodeUtf8(std::get<QByteArray>(QtNoteStorage().readFile(m_storage->path)));
        QVERIFY(back);
        QCOMPARE(*back, edited);
    }
}

void NoteTextFidelityTest::fileBytesRoundTrip()
{
    QFETCH(QString, note);
    // Made by Qt and not by encodeUtf8, so the expected bytes do not depend on the function used
    // for notes.
    const QByteArray bytes = note.toUtf8();
    QVERIFY(!QtNoteStorage().writeFile(m_storage->path, bytes));
    QVERIFY(m_page->openNote());
    QCOMPARE(m_page->text(), note);
    // With other bytes on disk, the comparison below can pass only if saving really writes the
    // file.
    QVERIFY(!QtNoteStorage().writeFile(m_storage->path, QByteArray("overwritten")));
    QVERIFY(m_page->saveNote());
    QCOMPARE(std::get<QByteArray>(QtNoteStorage().readFile(m_storage->path)), bytes);
}

void NoteTextFidelityTest::noteOfNearlyEveryCodeUnit_data()
{
    QTest::addColumn<QList<char16_t>>("leftOut");
    QTest::addColumn<bool>("opens");
    QTest::newRow("every code unit") << QList<char16_t> {} << false;
    QTest::newRow("one too few left for its four breaking characters") << QList<char16_t> {0x41, 0x42, 0x43}
                                                                         << false;
    QTest::newRow("just enough left") << QList<char16_t> {0x41, 0x42, 0x43, 0xD7FF} << true;
}

void NoteTextFidelityTest::noteOfNearlyEveryCodeUnit()
{
    QFETCH(QList<char16_t>, leftOut);
    QFETCH(bool, opens);
    const QString note = everyCodeUnit(leftOut);
    QCOMPARE(documenttext::canHold(note), opens);
    const QByteArray bytes = note.toUtf8();
    QVERIFY(!QtNoteStorage().writeFile(m_storage->path, bytes));
    setNote(QStringLiteral("kept\r"), 2);
    // Expects the warning as well as hiding it: Qt Test fails the test if no such message comes.
    if (!opens)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^tallyleaf: cannot open ")));
    QCOMPARE(m_page->openNote(), opens);
    if (!opens) {
        // A refused open must leave the note that was there.
        QCOMPARE(m_page->text(), QStringLiteral("kept\r"));
        return;
    }
    QCOMPARE(m_page->text(), note);
    QVERIFY(!QtNoteStorage().writeFile(m_storage->path, QByteArray()));
    QVERIFY(m_page->saveNote());
    QCOMPARE(std::get<QByteArray>(QtNoteStorage().readFile(m_storage->path)), bytes);
}

void NoteTextFidelityTest::loneSurrogateIsWrittenAsReplacementCharacter_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QByteArray>("bytes");
    // EF BF BD is U+FFFD, the replacement character. UTF-8 has no form for a lone surrogate, so
    // this is written in its place.
    QTest::newRow("high at the end") << QString::fromUtf16(u"7\xD83D", 2) << QByteArray("7\xEF\xBF\xBD");
    QTest::newRow("low at the start") << QString::fromUtf16(u"\xDE00" "1", 2) << QByteArray("\xEF\xBF\xBD" "1");
    // Low before high is no pair, so each half is replaced separately.
    QTest::newRow("pair the wrong way round") << QString::fromUtf16(u"\xDE00\xD83D", 2)
                                              << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD");
    // Only the first high surrogate is alone. The second forms U+1F600 with the low one and must
    // not be lost along with it.
    QTest::newRow("high before a pair") << QString::fromUtf16(u"\xD83D\xD83D\xDE00", 3)
                                        << QByteArray("\xEF\xBF\xBD\xF0\x9F\x98\x80");
    QTest::newRow("whole pair") << QString::fromUtf16(u"\xD83D\xDE00", 2) << QByteArray("\xF0\x9F\x98\x80");
}

void NoteTextFidelityTest::loneSurrogateIsWrittenAsReplacementCharacter()
{
    QFETCH(QString, note);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeUtf8(note), bytes);
}

void NoteTextFidelityTest::backspaceOverHalfAPairSavesReplacementCharacter()
{
    // The emoji takes two code units, so 4 is the end of the note.
    setNote(codePoints({'7', '+', 0x1F600}), 4);
    m_page->backspace();
    // Backspace removes one code unit, the low half. The note keeps the lone high half as it is;
    // it becomes U+FFFD only in the saved bytes.
    QCOMPARE(m_page->text(), QString::fromUtf16(u"7+\xD83D", 3));
    QVERIFY(m_page->saveAsNote());
    QCOMPARE(std::get<QByteArray>(QtNoteStorage().readFile(m_storage->path)), QByteArray("7+\xEF\xBF\xBD"));
}

// Starts a full QApplication, which the page's widgets, the clipboard and the simulated input
// need.
QTEST_MAIN(NoteTextFidelityTest)
#include "note_text_fidelity_test.moc"
