// SPDX-License-Identifier: GPL-3.0-or-later
// The page keeps its results across edits and evaluates only what changed,
// the lines in view first and the rest while idle. Whatever the edits and
// however far the idle work got, every result read from the page must be
// the one a fresh evaluation of the whole note gives.

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTextBlock>
#include <QTextCursor>

#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "engine/calc_engine.h"
#include "editor/line_columns.h"
#include "editor/note_editor.h"
#include "editor/note_results.h"
#include "app/tallyleaf_page.h"

using tallyleaf::TallyleafPage;

namespace {

std::u16string_view view(const QString &text)
{
    return std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

/// What a fresh evaluation of the whole note `text` shows, line by line.
QStringList freshResults(const QString &text)
{
    const QStringList lines = text.split(u'\n');
    std::vector<std::u16string_view> views;
    for (const QString &line : lines)
        views.push_back(view(line));
    QStringList out;
    for (const tallyleaf::LineResult &result : tallyleaf::CalcEngine(views).evaluate()) {
        const std::u16string_view shown = result.text();
        out << QString(reinterpret_cast<const QChar *>(shown.data()), qsizetype(shown.size()));
    }
    return out;
}

/// Random note content drawn from what matters to resuming an evaluation:
/// assignments of a few names that come and go, references to lines above
/// and below, failures, carriage returns and lines without an expression.
class NoteMaker {
public:
    explicit NoteMaker(unsigned seed) : m_random(seed) {}

    int pick(int n) { return int(m_random() % unsigned(n)); }

    QString line(int lineCount)
    {
        static const char *const names[] = {"a", "b", "rate", "x_1"};
        const QString name = QLatin1String(names[pick(4)]);
        const QString other = QLatin1String(names[pick(4)]);
        const QString number = QString::number(pick(200));
        const auto reference = [&] { return QStringLiteral("$%1").arg(1 + pick(lineCount + 3)); };
        switch (pick(12)) {
        case 0: return QStringLiteral("%1 = %2").arg(name, number);
        case 1: return QStringLiteral("%1 = %2 + 1").arg(name, other);
        case 2: return QStringLiteral("%1 = %2 * 2").arg(name, reference());
        case 3: return QStringLiteral("(%1 * %2)").arg(name, number);
        case 4: return QStringLiteral("%1 + %2").arg(reference(), reference());
        case 5: return QStringLiteral("total: %1 - %2").arg(other, number);
        case 6: return QStringLiteral("// %1 = 5").arg(name);
        case 7: return QStringLiteral("%1 = 1/0").arg(name);
        case 8: return QStringLiteral("%1/%1\r").arg(number);
        case 9: return QStringLiteral("%1 * 2.5").arg(number);
        default: return QString();
        }
    }

    QString lines(int count, int lineCount)
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << line(lineCount);
        return out.join(u'\n');
    }

private:
    std::mt19937 m_random;
};

void placeCursor(TallyleafPage &page, int position, int anchor = -1)
{
    QTextCursor c(page.editor()->document());
    c.setPosition(anchor < 0 ? position : anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    page.editor()->setTextCursor(c);
}

int blockStart(TallyleafPage &page, int blockNumber)
{
    return page.editor()->document()->findBlockByNumber(blockNumber).position();
}

int blockEnd(TallyleafPage &page, int blockNumber)
{
    const QTextBlock block = page.editor()->document()->findBlockByNumber(blockNumber);
    return block.position() + block.length() - 1;
}

/// The numbers of the blocks the results column shows now.
QList<int> rowsInView(TallyleafPage &page)
{
    QList<int> rows;
    for (QTextBlock b = page.editor()->firstVisibleBlock(); b.isValid(); b = b.next()) {
        if (page.resultsColumn()->rowRect(b.blockNumber()).isNull())
            break;
        rows << b.blockNumber();
    }
    return rows;
}

/// What `widget` shows on screen now: the window's pixels where it is, not a
/// fresh rendering of it.
QImage onScreen(QWidget *widget)
{
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    return widget->screen()
        ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage();
}

/// Notes how many lines the background slices had evaluated at the first
/// paint of a widget.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget *widget, tallyleaf::NoteResults *results) : m_results(results) { widget->installEventFilter(this); }
    qint64 slicedLines = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && slicedLines < 0)
            slicedLines = m_results->sliceCost().lines;
        return false;
    }

private:
    tallyleaf::NoteResults *m_results;
};

} // namespace

class IncrementalResultsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TallyleafPage> makePage(const QString &note)
    {
        auto page = std::make_unique<TallyleafPage>();
        page->resize(480, 820);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()))
            qWarning("window not exposed");
        page->setTextAndCursor(note, 0);
        return page;
    }

    // Every row in view, then every line of the note, against a fresh
    // evaluation. The rows come first: reading them evaluates only up to
    // them, as painting does, so a wrong resumption shows there too.
    static bool matchesFreshEvaluation(TallyleafPage &page, const QString &context)
    {
        const QStringList expected = freshResults(page.text());
        const QList<int> rows = rowsInView(page);
        if (rows.isEmpty()) {
            qWarning("%s: no row in view", qPrintable(context));
            return false;
        }
        for (int row : rows) {
            const QString shown = page.noteResults()->text(row);
            if (shown != expected.value(row)) {
                qWarning("%s: row %d shows \"%s\", expected \"%s\"", qPrintable(context), row + 1,
                         qPrintable(shown), qPrintable(expected.value(row)));
                return false;
            }
        }
        const QStringList results = page.results();
        if (results.size() != expected.size()) {
            qWarning("%s: %lld results for %lld lines", qPrintable(context), qlonglong(results.size()),
                     qlonglong(expected.size()));
            return false;
        }
        for (qsizetype i = 0; i < results.size(); ++i) {
            if (results[i] != expected[i]) {
                qWarning("%s: line %lld is \"%s\", expected \"%s\"", qPrintable(context), qlonglong(i + 1),
                         qPrintable(results[i]), qPrintable(expected[i]));
                return false;
            }
        }
        return page.resultsComplete();
    }

    // Lets the event loop run: not at all, for a few turns (the pass and a
    // few slices), or until the whole note is evaluated.
    static void idle(TallyleafPage &page, int mode)
    {
        if (mode == 1) {
            for (int turns = 0; turns < 3; ++turns)
                QCoreApplication::processEvents();
        } else if (mode == 2) {
            QTRY_VERIFY(page.resultsComplete());
        }
    }

    // One random edit of the note, through the page's commands and the
    // editor as a user makes them.
    static QString randomEdit(TallyleafPage &page, NoteMaker &maker)
    {
        QTextDocument *document = page.editor()->document();
        const int blocks = document->blockCount();
        const int length = document->characterCount() - 1;
        const int block = maker.pick(blocks);
        switch (maker.pick(13)) {
        case 0:
            placeCursor(page, maker.pick(length + 1));
            QTest::keyClicks(page.editor(), maker.pick(2) ? QStringLiteral("7") : QStringLiteral("+1"));
            return QStringLiteral("typing");
        case 1:
            placeCursor(page, maker.pick(length + 1));
            for (int n = 1 + maker.pick(3); n > 0; --n)
                QTest::keyClick(page.editor(), Qt::Key_Backspace);
            return QStringLiteral("backspace");
        case 2:
            placeCursor(page, blockStart(page, block));
            page.insert(maker.line(blocks) + u'\n');
            return QStringLiteral("insert a line");
        case 3: {
            const int last = std::min(blocks - 1, block + maker.pick(300));
            placeCursor(page, blockStart(page, last), blockStart(page, block));
            page.backspace();
            return QStringLiteral("delete lines");
        }
        case 4:
            placeCursor(page, blockEnd(page, block));
            page.insert(u'\n' + maker.lines(50 + maker.pick(600), blocks));
            return QStringLiteral("paste lines");
        case 5: {
            // An assignment appears or goes by commenting a line in or out.
            const QString text = document->findBlockByNumber(block).text();
            if (text.startsWith(u"// ")) {
                placeCursor(page, blockStart(page, block) + 3, blockStart(page, block));
                page.backspace();
            } else {
                placeCursor(page, blockStart(page, block));
                page.insert(QStringLiteral("// "));
            }
            return QStringLiteral("comment in or out");
        }
        case 6:
            placeCursor(page, blockStart(page, block));
            page.insert(QStringLiteral("rate = %1").arg(maker.pick(9)) + (maker.pick(2) ? QStringLiteral("\n") : QString()));
            return QStringLiteral("assign");
        case 7:
            // Lines above the references shift them.
            placeCursor(page, blockStart(page, maker.pick(std::min(blocks, 40))));
            page.newline();
            return QStringLiteral("newline near the top");
        case 8:
            placeCursor(page, blockEnd(page, block));
            page.insert(maker.pick(2) ? QStringLiteral("\r") : QStringLiteral("\r\n5"));
            return QStringLiteral("carriage return");
        case 9:
            for (int n = 1 + maker.pick(3); n > 0; --n)
                page.editor()->undo();
            return QStringLiteral("undo");
        case 10:
            for (int n = 1 + maker.pick(3); n > 0; --n)
                page.editor()->redo();
            return QStringLiteral("redo");
        case 11:
            placeCursor(page, blockStart(page, block));
            page.clearLineOrAll();
            return QStringLiteral("clear a line");
        default: {
            QScrollBar *bar = page.editor()->verticalScrollBar();
            bar->setValue(maker.pick(bar->maximum() + 1));
            placeCursor(page, blockEnd(page, page.editor()->firstVisibleBlock().blockNumber()));
            page.evaluateAndAppend();
            return QStringLiteral("scroll and evaluate a line");
        }
        }
    }

private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
    }

    void randomEditsMatchAFreshEvaluation_data()
    {
        QTest::addColumn<unsigned>("seed");
        for (unsigned seed : {1u, 7u, 42u, 2024u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void randomEditsMatchAFreshEvaluation()
    {
        QFETCH(unsigned, seed);
        NoteMaker maker(seed);
        const int lineCount = 2000 + maker.pick(2000);
        auto page = makePage(maker.lines(lineCount, lineCount));
        page->toggleEditMode();
        for (int step = 1; step <= 150; ++step) {
            const QString edit = randomEdit(*page, maker);
            idle(*page, maker.pick(3));
            const QString context = QStringLiteral("seed %1, step %2 (%3)").arg(seed).arg(step).arg(edit);
            QVERIFY2(matchesFreshEvaluation(*page, context), qPrintable(context));
        }
    }

    void anEditAboveAnAssignmentReachesTheEnd()
    {
        // The variable is assigned near the top and used in every line of
        // the last screen, which is what the window shows.
        QStringList lines {QStringLiteral("rate = 2")};
        for (int i = 1; i < 3000; ++i)
            lines << QStringLiteral("%1 * rate").arg(i);
        auto page = makePage(lines.join(u'\n'));
        placeCursor(*page, page->editor()->document()->characterCount() - 1);
        QTRY_VERIFY(page->resultsComplete());
        const int before = page->evaluationCount();
        placeCursor(*page, 8, 7);
        page->insert(QStringLiteral("5"));
        page->editor()->verticalScrollBar()->setValue(page->editor()->verticalScrollBar()->maximum());
        QTRY_VERIFY(page->evaluationCount() > before);
        QCOMPARE(page->noteResults()->text(2999), QStringLiteral("14995"));
        QVERIFY(matchesFreshEvaluation(*page, QStringLiteral("assignment above the end")));
    }

    void deletingTheLineAReferenceNames_data()
    {
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QString>("expected");
        // The references stay as they are written; the lines they name move.
        QTest::newRow("the line it names") << 1 << "14";
        QTest::newRow("a line above the one it names") << 0 << "14";
        QTest::newRow("a line below the one it names") << 2 << "10";
    }
    void deletingTheLineAReferenceNames()
    {
        QFETCH(int, deleted);
        QFETCH(QString, expected);
        QStringList lines {QStringLiteral("3+0"), QStringLiteral("5+0"), QStringLiteral("7+0"), QStringLiteral("10+0")};
        for (int i = 0; i < 2000; ++i)
            lines << QStringLiteral("// filler %1").arg(i);
        lines << QStringLiteral("$2 * 2");
        auto page = makePage(lines.join(u'\n'));
        QTRY_VERIFY(page->resultsComplete());
        QCOMPARE(page->results().last(), QStringLiteral("10"));
        placeCursor(*page, blockStart(*page, deleted + 1), blockStart(*page, deleted));
        page->backspace();
        QCOMPARE(page->results().last(), expected);
        QVERIFY(matchesFreshEvaluation(*page, QStringLiteral("deleted line %1").arg(deleted + 1)));
    }

    void scrollingIntoUnevaluatedLinesShowsThemRight()
    {
        NoteMaker maker(99);
        auto page = makePage(maker.lines(6000, 6000));
        // Only the first screen is evaluated: no idle time has passed.
        page->evaluateNow();
        QVERIFY(!page->resultsComplete());
        QScrollBar *bar = page->editor()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const QImage painted = page->resultsColumn()->grab().toImage();
        QVERIFY(!painted.isNull());
        // Painting evaluated the rows in view and no further.
        QVERIFY(!page->resultsComplete());
        QVERIFY(matchesFreshEvaluation(*page, QStringLiteral("scrolled to the middle")));
    }

    void anEditRightAfterLoading()
    {
        NoteMaker maker(5);
        auto page = makePage(maker.lines(4000, 4000));
        placeCursor(*page, blockEnd(*page, 10));
        page->insert(QStringLiteral("\nb = 3"));
        QVERIFY(!page->resultsComplete());
        QVERIFY(matchesFreshEvaluation(*page, QStringLiteral("edit before any idle time")));
    }

    void undoAcrossABigPaste()
    {
        NoteMaker maker(11);
        const QString note = maker.lines(2500, 2500);
        auto page = makePage(note);
        QTRY_VERIFY(page->resultsComplete());
        const QStringList original = page->results();
        placeCursor(*page, blockEnd(*page, 700));
        page->insert(u'\n' + maker.lines(3000, 5500));
        QTRY_VERIFY(page->resultsComplete());
        QVERIFY(matchesFreshEvaluation(*page, QStringLiteral("after the paste")));
        page->editor()->undo();
        QCOMPARE(page->text(), note);
        QCOMPARE(page->results(), original);
        page->editor()->redo();
        QVERIFY(matchesFreshEvaluation(*page, QStringLiteral("after redoing the paste")));
    }

    void theRowsOnScreenShowTheNewResults_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("typed");
        // A change repaints its own row and the rows below whose result it
        // alters: the rows that need no repaint must show the right result
        // all the same.
        QTest::newRow("a name used below gets a new value") << 0 << 1 << QStringLiteral("5");
        QTest::newRow("a name used below fails") << 0 << 1 << QStringLiteral("1/0");
        QTest::newRow("a line named by a reference below") << 2 << 0 << QStringLiteral("7");
        QTest::newRow("a line a reference at the end names") << 6 << 0 << QStringLiteral("7");
        QTest::newRow("a comment nothing uses") << 8 << 0 << QStringLiteral("7");
        QTest::newRow("a line becomes text") << 2 << 2 << QStringLiteral("ten");
        QTest::newRow("a line break shifts the references") << 3 << 0 << QStringLiteral("\n4");
        QTest::newRow("two lines become one") << 4 << -1 << QString();
    }

    void theRowsOnScreenShowTheNewResults()
    {
        QFETCH(int, line);
        QFETCH(int, removed);
        QFETCH(QString, typed);
        const QString note = QStringLiteral("rate = 2\nrate * 3\n10\n$3 + rate\n$2 * 2\ntotal = $4 + $5\n1 + 1\n"
                                            "total / rate\n// rate = 9\nlabel: $3 * 10\n$3 + $7");
        auto page = makePage(note);
        QTRY_VERIFY(page->resultsComplete());
        QTest::qWait(20);
        if (removed < 0) {
            // Backspace at the start of the line joins it to the one above.
            placeCursor(*page, blockStart(*page, line));
            page->backspace();
        } else {
            placeCursor(*page, blockEnd(*page, line));
            for (int i = 0; i < removed; ++i)
                page->backspace();
            page->insert(typed);
        }
        QTRY_VERIFY(page->resultsComplete());
        QTest::qWait(20);

        auto fresh = makePage(page->text());
        QTRY_VERIFY(fresh->resultsComplete());
        QTest::qWait(20);
        const QImage shown = onScreen(page->resultsColumn());
        QVERIFY(!shown.isNull());
        QCOMPARE(shown, onScreen(fresh->resultsColumn()));
    }

    // A key on a long note: the results in view are painted before any
    // background slice runs, and no timer waits on the way. Windows makes
    // every timer of a few milliseconds a system timer of its own.
    void theSlicesFollowThePaintWithoutAWait()
    {
        NoteMaker maker(5);
        auto page = makePage(maker.lines(20000, 20000));
        QTRY_VERIFY(page->resultsComplete());
        placeCursor(*page, blockEnd(*page, 1));
        tallyleaf::NoteResults *results = page->noteResults();
        results->resetSliceCost();
        FirstPaint paint(page->resultsColumn(), results);
        page->insert(QStringLiteral("7"));
        const QList<QTimer *> timers = results->findChildren<QTimer *>();
        for (int turns = 0; turns < 100000 && !page->resultsComplete(); ++turns) {
            QCoreApplication::processEvents();
            for (const QTimer *timer : timers)
                QVERIFY(!timer->isActive() || timer->interval() == 0);
        }
        QVERIFY(page->resultsComplete());
        QCOMPARE(paint.slicedLines, 0);
        QVERIFY(results->sliceCost().lines > 0);
        QVERIFY(matchesFreshEvaluation(*page, QStringLiteral("after the key")));
    }

    void theRestCompletesWhileIdle()
    {
        NoteMaker maker(3);
        auto page = makePage(maker.lines(5000, 5000));
        page->evaluateNow();
        QVERIFY(!page->resultsComplete());
        QTRY_VERIFY(page->resultsComplete());
        QVERIFY(matchesFreshEvaluation(*page, QStringLiteral("after idle time")));
    }
};

QTEST_MAIN(IncrementalResultsTest)
#include "incremental_results_test.moc"
