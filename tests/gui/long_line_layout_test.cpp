// SPDX-License-Identifier: GPL-3.0-or-later
// The note editor lays out long lines with its own layout; these tests hold
// it to the plain editor's: the same screen lines, at the same places, for
// long lines of every kind, after loading and after typing.

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "editor/long_line_layout.h"
#include "editor/note_editor.h"

namespace {

// Joins count copies of piece end to end: repeated("1+", 3) gives "1+1+1+". A count of zero or
// less gives an empty string. The result's length is count times the length of piece in UTF-16
// units, so an emoji outside the basic plane adds two for each copy.
QString repeated(const QString &piece, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

/// The screen lines of one line of the note, as the layout placed them.
struct ScreenLine {
    // Offset of the screen line's first character within its own block, not within the document.
    int start;
    int length;
    qreal y;
    qreal height;
    // The width the text takes up, not the width available to it, so a difference in measuring
    // shows even when the lines break at the same places.
    qreal width;
    // The comparison is exact, also for the qreal members: there is no tolerance for rounding, so
    // both layouts have to arrive at identical numbers.
    bool operator==(const ScreenLine &) const = default;
};

// Reads the lines from the block's QTextLayout, which the document layout fills in. The block must
// belong to the given editor's document.
QList<ScreenLine> screenLines(QPlainTextEdit &editor, const QTextBlock &block)
{
    // Called for its effect, not its result: asking for the rectangle has the document layout
    // place the block's lines if it hasn't yet. Without it lineCount() could still be zero.
    editor.document()->documentLayout()->blockBoundingRect(block);
    QList<ScreenLine> lines;
    const QTextLayout *layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        lines.append({line.textStart(), line.textLength(), line.y(), line.height(), line.naturalTextWidth()});
    }
    return lines;
}

} // namespace

// Each test gives the same text and the same keys to two editors and calls compareLayouts() after
// each stage, with the plain QPlainTextEdit as the reference. No expected positions are written
// down, so the tests hold for whatever font the machine has.
class LongLineLayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<tallyleaf::NoteEditor> m_note;
    std::unique_ptr<QPlainTextEdit> m_plain;

    /// Every line of both editors, screen line by screen line. A test stops
    /// at the first difference (QTest::currentTestFailed).
    void compareLayouts()
    {
        // Wrapping depends on the viewport's width, so unequal widths would make the differences
        // found below meaningless.
        QCOMPARE(m_plain->viewport()->width(), m_note->viewport()->width());
        // With equal block counts the two block iterators below stay in step, and plain remains
        // valid as long as note is.
        QCOMPARE(m_note->document()->blockCount(), m_plain->document()->blockCount());
        QTextBlock plain = m_plain->document()->firstBlock();
        for (QTextBlock note = m_note->document()->firstBlock(); note.isValid(); note = note.next()) {
            const QList<ScreenLine> expected = screenLines(*m_plain, plain);
            const QList<ScreenLine> actual = screenLines(*m_note, note);
            // Must come before the loop, which indexes expected with positions taken from actual.
            QCOMPARE(actual.size(), expected.size());
            for (qsizetype i = 0; i < actual.size(); ++i) {
                // The message gives only starts and lengths. When those agree, the difference lies
                // in y, height or width. Lines are numbered from 1, screen lines from 0.
                if (!(actual[i] == expected[i]))
                    QFAIL(qPrintable(QStringLiteral("line %1, screen line %2: starts at %3 (plain: %4), %5 long (%6)")
                                         .arg(note.blockNumber() + 1)
                                         .arg(i)
                                         .arg(actual[i].start)
                                         .arg(expected[i].start)
                                         .arg(actual[i].length)
                                         .arg(expected[i].length)));
            }
            QCOMPARE(m_note->document()->documentLayout()->blockBoundingRect(note),
                     m_plain->document()->documentLayout()->blockBoundingRect(plain));
            plain = plain.next();
        }
        // The document's total is stored apart from the layouts read above, so it could be stale
        // after a line was laid out again even though the screen lines match.
        QCOMPARE(m_note->document()->lineCount(), m_plain->document()->lineCount());
    }

private slots:
    // Qt Test runs this before each data row, so no row sees text or layouts left by another.
    void init()
    {
        m_note = std::make_unique<tallyleaf::NoteEditor>();
        // A scroll bar that came and went with the height of the text would change the text width,
        // here and in the plain editor.
        m_note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_note->resize(420, 600);
        m_note->show();
        // The plain editor: the same font, margin, wrapping and text width.
        m_plain = std::make_unique<QPlainTextEdit>();
        m_plain->setFrameShape(QFrame::NoFrame);
        m_plain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_plain->setFont(m_note->font());
        m_plain->document()->setDefaultFont(m_note->document()->defaultFont());
        m_plain->document()->setDocumentMargin(m_note->document()->documentMargin());
        m_plain->setWordWrapMode(m_note->wordWrapMode());
        // The plain editor has no frame, so giving it the width of the note's viewport makes the
        // two viewports equally wide. It has to follow the note's resize and show.
        m_plain->resize(m_note->viewport()->width(), 600);
        m_plain->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_note.get()));
        QVERIFY(QTest::qWaitForWindowExposed(m_plain.get()));
        // Guards the premise of the tests: with any other layout in the note, the comparisons
        // could pass without testing LongLineLayout.
        QVERIFY(qobject_cast<tallyleaf::LongLineLayout *>(m_note->document()->documentLayout()));
    }

    void cleanup()
    {
        m_note.reset();
        m_plain.reset();
    }

    void sameScreenLines_data()
    {
        QTest::addColumn<QString>("text");
        // Row sizes follow the threshold so that the rows stay long if it changes. The first row,
        // for example, has 2n + 1 characters.
        const int n = tallyleaf::LongLineLayout::LongLineLength;
        QTest::newRow("arithmetic without a place to break") << repeated(QStringLiteral("1+"), n) + u'1';
        QTest::newRow("one long word") << repeated(QStringLiteral("abc"), n);
        QTest::newRow("words") << repeated(QStringLiteral("total rate "), n / 4);
        // Each piece is 900 characters without a space followed by 10 of words, so twelve of them
        // make 10920 characters, whatever n is.
        QTest::newRow("long runs between words")
            << repeated(repeated(QStringLiteral("12*"), 300) + QStringLiteral(" and then "), 12);
        QTest::newRow("narrow and wide characters") << repeated(QStringLiteral("iiiiiiiiiiWWW"), n / 4);
        QTest::newRow("no-break spaces") << repeated(QStringLiteral("1+1\u00A0"), n);
        QTest::newRow("tabs") << repeated(QStringLiteral("2*3\t"), n / 2);
        QTest::newRow("soft hyphens") << repeated(QStringLiteral("abcdef\u00AD"), n / 2);
        QTest::newRow("greek and marks") << repeated(QStringLiteral("αβγ1+e\u0301"), n / 2);
        QTest::newRow("ideographs") << repeated(QStringLiteral("数字12+"), n / 2);
        // The emoji is a surrogate pair, which a screen line must not split. Each piece is 9
        // UTF-16 units long.
        QTest::newRow("emoji in a run") << repeated(QStringLiteral("1+1+1+\U0001F600+"), n / 2);
        QTest::newRow("carriage return stand-ins") << repeated(QStringLiteral("4/5\uFFF0"), n / 2);
        // The shortest line past the threshold: n + 1 characters.
        QTest::newRow("just over the length") << repeated(QStringLiteral("9"), n + 1);
        // Short and long lines alternate: 5 characters, then 2n + 1, then 6, then about 2n. This
        // checks blocks on both sides of the threshold in one document.
        QTest::newRow("long and short lines")
            << QStringLiteral("a = 2\n") + repeated(QStringLiteral("a*"), n) + QStringLiteral("a\n$1 + 3\n")
                   + repeated(QStringLiteral("(1+2) "), n / 3);
    }

    void sameScreenLines()
    {
        QFETCH(QString, text);
        m_note->setPlainText(text);
        m_plain->setPlainText(text);
        compareLayouts();
    }

    void sameScreenLinesWhileTyping_data() { sameScreenLines_data(); }

    void sameScreenLinesWhileTyping()
    {
        QFETCH(QString, text);
        m_note->setPlainText(text);
        m_plain->setPlainText(text);
        // Typing at the end of the first line, in its middle, then removing
        // what was typed: each change lays the line out again.
        const int middle = m_note->document()->firstBlock().length() / 2;
        for (QPlainTextEdit *editor : {static_cast<QPlainTextEdit *>(m_note.get()), m_plain.get()}) {
            QTextCursor cursor(editor->document()->firstBlock());
            cursor.movePosition(QTextCursor::EndOfBlock);
            editor->setTextCursor(cursor);
        }
        // Both editors get the same key through their own event handling, so the edits reach the
        // layouts as a user's would.
        const auto typeInBoth = [&](Qt::Key key) {
            QTest::keyClick(m_note.get(), key);
            QTest::keyClick(m_plain.get(), key);
        };
        typeInBoth(Qt::Key_7);
        compareLayouts();
        // A failed QCOMPARE returns only from compareLayouts(), so the test has to stop itself
        // here.
        if (QTest::currentTestFailed())
            return;
        typeInBoth(Qt::Key_Space);
        compareLayouts();
        if (QTest::currentTestFailed())
            return;
        for (QPlainTextEdit *editor : {static_cast<QPlainTextEdit *>(m_note.get()), m_plain.get()}) {
            QTextCursor cursor(editor->document()->firstBlock());
            // A document position, which serves as a position in the line because the first block
            // starts at 0.
            cursor.setPosition(middle);
            editor->setTextCursor(cursor);
        }
        typeInBoth(Qt::Key_Plus);
        compareLayouts();
        if (QTest::currentTestFailed())
            return;
        // Backspace takes the plus sign out again, then Return splits the long line in two at the
        // middle, so the comparison covers a changed block count as well.
        typeInBoth(Qt::Key_Backspace);
        typeInBoth(Qt::Key_Return);
        compareLayouts();
    }

    void sameScreenLinesAfterResize()
    {
        const QString text = repeated(QStringLiteral("3.5*"), tallyleaf::LongLineLayout::LongLineLength);
        m_note->setPlainText(text);
        m_plain->setPlainText(text);
        compareLayouts();
        if (QTest::currentTestFailed())
            return;
        // Narrowing from 420 to 300 needs new breaks in text that is already laid out. The plain
        // editor is resized second because its width is read from the note's new viewport.
        m_note->resize(300, 600);
        m_plain->resize(m_note->viewport()->width(), 600);
        QCoreApplication::processEvents();
        compareLayouts();
    }
};

QTEST_MAIN(LongLineLayoutTest)
#include "long_line_layout_test.moc"
