// SPDX-License-Identifier: GPL-3.0-or-later
// Taking a result away: a click on a value in the results column and the
// Ctrl+Shift+C chord put the line's whole result on the clipboard and show
// "Copied", and leave the editor's caret and focus where they were. The chord
// on a line without a value says so.

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QTextCursor>

#include "editor/line_columns.h"
#include "editor/note_editor.h"
#include "app/tallyleaf_page.h"

using tallyleaf::ResultsColumn;
using tallyleaf::TallyleafPage;

namespace {

// Stands on the clipboard before each case, so a case that copies nothing
// can tell.
const QString Untouched = QStringLiteral("clipboard before the test");

// A note with a value too wide for the column, an error, an empty line, a
// comment, a plain value and a line of words.
const QString Note = QStringLiteral("2^200\n1+*\n\n// rent\n12*12\nbuy milk");
constexpr int WideLine = 0;
constexpr int ErrorLine = 1;
constexpr int EmptyLine = 2;
constexpr int CommentLine = 3;
constexpr int PlainLine = 4;
constexpr int WordsLine = 5;

// What a key press does: copies the line's value, says there is none, or is
// no chord of the program and does nothing of the kind.
enum class Outcome { Copies, NoResult, NotTheChord };

} // namespace

Q_DECLARE_METATYPE(Outcome)

namespace {

// Where line `line` of the note starts.
qsizetype lineStart(int line)
{
    qsizetype at = 0;
    for (int i = 0; i < line; ++i)
        at = Note.indexOf(u'\n', at) + 1;
    return at;
}

} // namespace

class ResultCopyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TallyleafPage> m_page;

    // Opens the note with the caret inside line `caretLine`, in the given
    // edit mode, with the editor focused in an active window.
    void openNote(int caretLine, bool editMode)
    {
        if (m_page->editMode() != editMode)
            m_page->toggleEditMode();
        m_page->setTextAndCursor(Note, lineStart(caretLine) + 1);
        m_page->evaluateNow();
        QTRY_COMPARE(QApplication::focusWidget(), m_page->editor());
    }

    struct Caret {
        int anchor;
        int position;
        bool operator==(const Caret &) const = default;
    };
    Caret caret() const
    {
        const QTextCursor c = m_page->editor()->textCursor();
        return {c.anchor(), c.position()};
    }

    bool noticeShowsCopied() const
    {
        return m_page->noticeLabel()->isVisible() && m_page->noticeLabel()->text() == u"Copied";
    }

    // Either the whole result of line `line` is on the clipboard and the
    // notice says so, or, for -1, nothing was copied and the notice shows
    // `notice`, or nothing when that is empty.
    void checkCopied(int line, const QString &notice = {}) const
    {
        if (line >= 0) {
            QCOMPARE(QApplication::clipboard()->text(), m_page->results().at(line));
            QVERIFY(noticeShowsCopied());
        } else {
            QCOMPARE(QApplication::clipboard()->text(), Untouched);
            QCOMPARE(m_page->noticeLabel()->isVisible(), !notice.isEmpty());
            if (!notice.isEmpty())
                QCOMPARE(m_page->noticeLabel()->text(), notice);
        }
    }

    // The rows of the note as table rows, once per edit mode.
    template <typename Row>
    static void forBothModes(Row row)
    {
        for (const bool editMode : {false, true})
            row(editMode, editMode ? " (edit mode)" : "");
    }

private slots:
    void init()
    {
        m_page = std::make_unique<TallyleafPage>();
        m_page->resize(480, 820);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        m_page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
        QApplication::clipboard()->setText(Untouched);
    }
    void cleanup() { m_page.reset(); }

    void wideValueIsCutInTheColumn()
    {
        openNote(WideLine, false);
        const QString full = m_page->results().at(WideLine);
        QVERIFY(full.size() > 40);
        QVERIFY(m_page->resultsColumn()->shownText(WideLine) != full);
    }

    void clickOnARow_data()
    {
        QTest::addColumn<bool>("editMode");
        QTest::addColumn<int>("row");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("copies");
        forBothModes([](bool editMode, const char *mode) {
            const auto name = [mode](const char *what) { return QByteArray(what) + mode; };
            QTest::newRow(name("cut value").constData()) << editMode << WideLine << Qt::LeftButton << true;
            QTest::newRow(name("short value").constData()) << editMode << PlainLine << Qt::LeftButton << true;
            QTest::newRow(name("error").constData()) << editMode << ErrorLine << Qt::LeftButton << false;
            QTest::newRow(name("empty line").constData()) << editMode << EmptyLine << Qt::LeftButton << false;
            QTest::newRow(name("comment").constData()) << editMode << CommentLine << Qt::LeftButton << false;
            QTest::newRow(name("words").constData()) << editMode << WordsLine << Qt::LeftButton << false;
            QTest::newRow(name("right button on a value").constData()) << editMode << PlainLine << Qt::RightButton << false;
        });
    }
    void clickOnARow()
    {
        QFETCH(bool, editMode);
        QFETCH(int, row);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, copies);
        openNote(EmptyLine, editMode);
        const Caret before = caret();
        const QString text = m_page->text();

        ResultsColumn *column = m_page->resultsColumn();
        const QRect rect = column->rowRect(row);
        QVERIFY(!rect.isNull());
        QTest::mouseClick(column, button, Qt::NoModifier, rect.center());

        checkCopied(copies ? row : -1);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(caret() == before);
        QCOMPARE(m_page->text(), text);
        QCOMPARE(QApplication::focusWidget(), m_page->editor());
    }

    void pressAndReleaseOnDifferentRowsCopyNothing()
    {
        openNote(EmptyLine, false);
        ResultsColumn *column = m_page->resultsColumn();
        QTest::mousePress(column, Qt::LeftButton, Qt::NoModifier, column->rowRect(WideLine).center());
        QTest::mouseRelease(column, Qt::LeftButton, Qt::NoModifier, column->rowRect(PlainLine).center());
        QCOMPARE(QApplication::clipboard()->text(), Untouched);
        QVERIFY(!m_page->noticeLabel()->isVisible());
    }

    void noticeGoesAfterFourSeconds()
    {
        openNote(EmptyLine, false);
        ResultsColumn *column = m_page->resultsColumn();
        QTest::mouseClick(column, Qt::LeftButton, Qt::NoModifier, column->rowRect(PlainLine).center());
        QVERIFY(noticeShowsCopied());
        QTest::qWait(3500);
        QVERIFY(noticeShowsCopied());
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->noticeLabel()->isVisible(), 1500);
    }

    void pointerShowsWhatACLickCopies_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<Qt::CursorShape>("shape");
        QTest::newRow("value") << PlainLine << Qt::PointingHandCursor;
        QTest::newRow("cut value") << WideLine << Qt::PointingHandCursor;
        QTest::newRow("error") << ErrorLine << Qt::ArrowCursor;
        QTest::newRow("empty line") << EmptyLine << Qt::ArrowCursor;
    }
    void pointerShowsWhatACLickCopies()
    {
        QFETCH(int, row);
        QFETCH(Qt::CursorShape, shape);
        openNote(EmptyLine, false);
        ResultsColumn *column = m_page->resultsColumn();
        // Arrive from a row of the other kind, so the shape has to change.
        const int other = shape == Qt::PointingHandCursor ? ErrorLine : PlainLine;
        QTest::mouseMove(column, column->rowRect(other).center());
        QTRY_VERIFY(column->cursor().shape() != shape);
        QTest::mouseMove(column, column->rowRect(row).center());
        QTRY_COMPARE(column->cursor().shape(), shape);
    }

    void chordCopiesTheCaretLine_data()
    {
        QTest::addColumn<bool>("editMode");
        QTest::addColumn<int>("caretLine");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<Outcome>("outcome");
        const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::ShiftModifier;
        forBothModes([&](bool editMode, const char *mode) {
            const auto name = [mode](const char *what) { return QByteArray(what) + mode; };
            QTest::newRow(name("cut value").constData()) << editMode << WideLine << chord << Outcome::Copies;
            QTest::newRow(name("short value").constData()) << editMode << PlainLine << chord << Outcome::Copies;
            QTest::newRow(name("error").constData()) << editMode << ErrorLine << chord << Outcome::NoResult;
            QTest::newRow(name("empty line").constData()) << editMode << EmptyLine << chord << Outcome::NoResult;
            QTest::newRow(name("comment").constData()) << editMode << CommentLine << chord << Outcome::NoResult;
            QTest::newRow(name("words").constData()) << editMode << WordsLine << chord << Outcome::NoResult;
            QTest::newRow(name("with Alt too").constData())
                << editMode << PlainLine << (chord | Qt::AltModifier) << Outcome::NotTheChord;
            QTest::newRow(name("Meta instead of Ctrl").constData())
                << editMode << PlainLine << (Qt::MetaModifier | Qt::ShiftModifier) << Outcome::NotTheChord;
            QTest::newRow(name("with Meta too").constData())
                << editMode << PlainLine << (chord | Qt::MetaModifier) << Outcome::NotTheChord;
        });
    }
    void chordCopiesTheCaretLine()
    {
        QFETCH(bool, editMode);
        QFETCH(int, caretLine);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(Outcome, outcome);
        openNote(caretLine, editMode);
        const Caret before = caret();
        const QString text = m_page->text();

        QTest::keyClick(m_page->editor(), Qt::Key_C, modifiers);

        if (outcome == Outcome::Copies)
            checkCopied(caretLine);
        else
            checkCopied(-1, outcome == Outcome::NoResult ? QStringLiteral("No result to copy") : QString());
        if (QTest::currentTestFailed())
            return;
        if (outcome != Outcome::NotTheChord || !editMode) {
            QVERIFY(caret() == before);
            QCOMPARE(m_page->text(), text);
        }
        QCOMPARE(QApplication::focusWidget(), m_page->editor());
    }

    // A copy after "No result to copy" says "Copied" at once, and the other
    // way round: each notice replaces the one still shown.
    void chordNoticesReplaceEachOther()
    {
        openNote(ErrorLine, false);
        const auto chord = [this] {
            QTest::keyClick(m_page->editor(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        };
        chord();
        checkCopied(-1, QStringLiteral("No result to copy"));
        m_page->moveCursor(int(lineStart(PlainLine) - lineStart(ErrorLine)));
        chord();
        checkCopied(PlainLine);
        m_page->moveCursor(-2);
        chord();
        QCOMPARE(m_page->noticeLabel()->text(), QStringLiteral("No result to copy"));
        QCOMPARE(QApplication::clipboard()->text(), m_page->results().at(PlainLine));
    }

    void chordReadsTheLineOfTheSelectionsEnd()
    {
        openNote(EmptyLine, false);
        QTextCursor c = m_page->editor()->textCursor();
        c.setPosition(int(lineStart(ErrorLine)));
        c.setPosition(int(lineStart(PlainLine) + 2), QTextCursor::KeepAnchor);
        m_page->editor()->setTextCursor(c);
        QTest::keyClick(m_page->editor(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::clipboard()->text(), m_page->results().at(PlainLine));
        QCOMPARE(m_page->editor()->textCursor().selectedText(), c.selectedText());
    }
};

QTEST_MAIN(ResultCopyTest)
#include "result_copy_test.moc"
