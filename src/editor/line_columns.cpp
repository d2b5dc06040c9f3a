// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/line_columns.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QScrollEvent>
#include <QScrollPrepareEvent>
#include <QScroller>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <utility>

#include "editor/column_accessibility.h"
#include "editor/note_editor.h"
#include "editor/note_results.h"
#include "style/theme.h"

namespace tallyleaf {

namespace {

// Both columns take the editor's font and override only its size, in pixels, so these two values
// set how wide their digits and results are measured and drawn.
constexpr int GutterFontPixels = 13;
constexpr int ResultFontPixels = 16;
// Room on each side of the widest line number.
constexpr int GutterPadding = 4;
constexpr int ResultsLeftInset = 8;
constexpr int ResultsRightInset = 12;

// Copies the editor's font at a fixed pixel size. Letter spacing carried over from the base is set
// to zero.
QFont pixelFont(const QFont &base, int pixels)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return f;
}

} // namespace

// Ties the column to its editor through signals: the column keeps no scroll position of its own
// and reads the editor's geometry again each time it paints. Both connections use this column as
// context, so they end when it is destroyed.
LineColumn::LineColumn(NoteEditor *editor, QWidget *parent) : QWidget(parent), m_editor(editor)
{
    // Rows cover only part of the column, so Qt has to keep filling in the background before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The editor keeps the keyboard focus and its caret whatever the pointer
    // does here.
    setFocusPolicy(Qt::NoFocus);
    // Touch drags then arrive as ScrollPrepare and Scroll events, which event() turns into scroll
    // bar values.
    QScroller::grabGesture(this, QScroller::TouchGesture);
    installColumnAccessibility();
    // The editor reports every change of its view: scrolling, typing, resizing
    // and relayout. A scroll or a change of the whole view repaints every row
    // in view; otherwise only the band of rows that the editor repaints.
    connect(editor, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        // The rectangle is in viewport coordinates, so the partial update below adds the top of
        // the visible span to reach this column's coordinates.
        if (dy != 0 || rect.contains(m_editor->viewport()->rect()))
            update();
        else
            update(0, visibleSpan().top() + rect.top(), width(), rect.height());
    });
    connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
}

// Goes from the editor's coordinates to the shared parent's, then to this column's. With the
// editor at y 40 in the parent, its viewport 1 below that and the column at y 30, the span starts
// at 11. The parent widget must be an ancestor of the editor, as mapTo requires.
QRect LineColumn::visibleSpan() const
{
    const QRect viewport = m_editor->viewport()->geometry();
    const QPoint topLeft = m_editor->mapTo(parentWidget(), viewport.topLeft()) - pos();
    return QRect(0, topLeft.y(), width(), viewport.height());
}

// Walks the blocks from the editor's first visible one downwards and hands each to the visitor,
// which returns false to stop early. Line numbers therefore arrive in ascending order, and rowRect
// and rowAt rely on that to end their search.
template <typename Visit>
void LineColumn::forEachVisibleRow(Visit visit) const
{
    const QRect span = visibleSpan();
    const QPointF offset = m_editor->contentOffset();
    for (QTextBlock block = m_editor->firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF geometry = m_editor->blockBoundingGeometry(block).translated(offset);
        const qreal top = span.top() + geometry.top();
        if (top > span.bottom())
            break;
        // Hidden blocks get no row, so the numbers passed on can have gaps.
        if (!block.isVisible())
            continue;
        const QTextLayout *layout = block.layout();
        qreal rowTop = top;
        qreal rowHeight = geometry.height();
        qreal ascent = rowHeight * 0.8;
        // A wrapped line has several layout lines, but only the first makes the row. The space
        // beside its continuation lines belongs to no row.
        if (layout && layout->lineCount() > 0) {
            const QTextLine first = layout->lineAt(0);
            rowTop = top + first.y();
            rowHeight = first.height();
            ascent = first.ascent();
        }
        const QRect row(0, qFloor(rowTop), width(), qCeil(rowHeight));
        if (!visit(block.blockNumber(), row, rowTop + ascent))
            break;
    }
}

QRect LineColumn::rowRect(int blockNumber) const
{
    QRect found;
    forEachVisibleRow([&](int number, const QRect &row, qreal) {
        if (number == blockNumber) {
            found = row;
            return false;
        }
        // Once a larger number turns up the line cannot follow, so the walk ends and the rectangle
        // stays empty.
        return number < blockNumber;
    });
    return found;
}

int LineColumn::rowAt(const QPoint &pos) const
{
    int hit = -1;
    // A row at the edge can reach past the viewport, so a position outside the span is refused
    // before any row is tested.
    if (!visibleSpan().contains(pos))
        return hit;
    forEachVisibleRow([&](int number, const QRect &row, qreal) {
        if (row.contains(pos))
            hit = number;
        // Stops at a hit, or at the first row that starts below the position. A position beside a
        // continuation line of a wrapped line gives -1.
        return hit < 0 && row.top() <= pos.y();
    });
    return hit;
}

std::vector<int> LineColumn::visibleRows() const
{
    std::vector<int> rows;
    forEachVisibleRow([&](int number, const QRect &, qreal) {
        rows.push_back(number);
        return true;
    });
    return rows;
}

QString LineColumn::rowAccessibleName(int blockNumber) const
{
    return QStringLiteral("Line %1").arg(blockNumber + 1);
}

void LineColumn::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setClipRect(visibleSpan());
        // Only the rows that need it: drawing text shapes it, even where
        // the paint would not show it.
        const QRegion dirty = event->region();
        forEachVisibleRow([&](int number, const QRect &row, qreal baseline) {
            if (dirty.intersects(row))
                paintRow(painter, number, row, baseline);
            return true;
        });
    }
    // Every change of the rows in view (scrolling, typing, new results)
    // repaints the column; what follows a burst of repaints runs once.
    if (!m_rowsShownPending) {
        m_rowsShownPending = true;
        // The timer has this column as context, so nothing runs if the column is destroyed first.
        // The flag is cleared before the call, which lets a repaint caused by rowsShown schedule
        // another round.
        QTimer::singleShot(0, this, [this] {
            m_rowsShownPending = false;
            rowsShown();
        });
    }
}

void LineColumn::rowsShown()
{
    announceShownRows(this);
}

LineGutter::LineGutter(NoteEditor *editor, QWidget *parent) : LineColumn(editor, parent)
{
    setObjectName(QStringLiteral("lineGutter"));
    setFont(pixelFont(editor->font(), GutterFontPixels));
    setAccessibleName(QStringLiteral("Line numbers"));
    // Must come after setFont, because the width is measured in the gutter's own font.
    fitLines(editor->blockCount());
    connect(editor, &QPlainTextEdit::blockCountChanged, this, &LineGutter::fitLines);
}

void LineGutter::fitLines(int lineCount)
{
    setFixedWidth(widthFor(lineCount));
}

// With digits 8 pixels wide, 999 lines need 3 * 8 + 2 * 4 = 32, so the minimum of 34 holds; 12000
// lines need 5 * 8 + 8 = 48. A count below 1 is treated as 1. Going by digit count keeps the width
// steady until the number of digits changes.
int LineGutter::widthFor(int lineCount) const
{
    // Every number of as many digits as the largest one, in the widest digit.
    const int digits = int(QString::number(std::max(lineCount, 1)).size());
    qreal widest = 0;
    const QFontMetricsF fm(font());
    for (char16_t d = u'0'; d <= u'9'; ++d)
        widest = std::max(widest, fm.horizontalAdvance(QChar(d)));
    return std::max(Width, qCeil(widest * digits) + 2 * GutterPadding);
}

void LineGutter::paintRow(QPainter &painter, int blockNumber, const QRect &row, qreal baseline)
{
    const QString number = QString::number(blockNumber + 1);
    const QFontMetricsF fm(font());
    const qreal x = row.left() + (row.width() - fm.horizontalAdvance(number)) / 2.0;
    painter.setPen(theme::gutterText);
    painter.drawText(QPointF(x, baseline), number);
}

ResultsColumn::ResultsColumn(NoteEditor *editor, QWidget *parent) : LineColumn(editor, parent)
{
    setObjectName(QStringLiteral("resultsColumn"));
    setFixedWidth(Width);
    setFont(pixelFont(editor->font(), ResultFontPixels));
    // Without a button held, moves over the column set the pointer's shape.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Results"));
}

void ResultsColumn::setResults(NoteResults *results)
{
    m_results = results;
    update();
}

QString ResultsColumn::fullText(int blockNumber) const
{
    return m_results ? m_results->text(blockNumber) : QString();
}

// Takes off one pixel for the border line and both insets: 128 - 1 - 8 - 12 leaves 107.
int ResultsColumn::textWidth() const
{
    return width() - 1 - ResultsLeftInset - ResultsRightInset;
}

// The returned reference points into the cache, and a later call may clear the cache or add to it.
// Use or copy the result before calling this again.
const ResultsColumn::Shown &ResultsColumn::shown(const QString &full) const
{
    // Results are short and repeat little from one screen to the next; the
    // measures are kept for a few screens' worth of rows.
    constexpr qsizetype MaxKept = 4096;
    const int width = textWidth();
    // Elided text and its advance hold only for one width and font, so a change in either empties
    // the cache, as does reaching the size limit.
    if (width != m_shownWidth || font() != m_shownFont || m_shown.size() >= MaxKept) {
        m_shown.clear();
        m_shownWidth = width;
        m_shownFont = font();
    }
    auto found = m_shown.find(full);
    if (found == m_shown.end()) {
        Shown measured;
        measured.text = fontMetrics().elidedText(full, Qt::ElideRight, width);
        measured.advance = QFontMetricsF(font()).horizontalAdvance(measured.text);
        found = m_shown.insert(full, measured);
    }
    return *found;
}

QString ResultsColumn::shownText(int blockNumber) const
{
    return shown(fullText(blockNumber)).text;
}

// Accepts -1, so callers can pass on what rowAt returns without checking for a miss. A missing
// results source also counts as Nothing.
ResultsColumn::RowKind ResultsColumn::rowKind(int blockNumber) const
{
    if (!m_results || blockNumber < 0)
        return RowKind::Nothing;
    const LineOutcome outcome = m_results->outcome(blockNumber);
    if (outcome.isError())
        return RowKind::Error;
    return outcome.isValue() ? RowKind::Value : RowKind::Nothing;
}

QColor ResultsColumn::colorFor(int blockNumber) const
{
    return rowKind(blockNumber) == RowKind::Error ? theme::errorText : theme::resultText;
}

QString ResultsColumn::rowAccessibleName(int blockNumber) const
{
    const QString result = rowKind(blockNumber) == RowKind::Nothing ? QStringLiteral("no result")
                                                                    : fullText(blockNumber);
    return QStringLiteral("Line %1: %2").arg(blockNumber + 1).arg(result);
}

// Copies the full text even where the column shows it elided. Errors and rows without a result
// leave the clipboard untouched and emit nothing.
bool ResultsColumn::copyResult(int blockNumber)
{
    if (rowKind(blockNumber) != RowKind::Value)
        return false;
    const QString text = fullText(blockNumber);
    QGuiApplication::clipboard()->setText(text);
    emit resultCopied(text);
    return true;
}

void ResultsColumn::paintEvent(QPaintEvent *event)
{
    {
        // This painter must be gone before the base class opens its own, since a widget can have
        // only one active painter at a time; hence the inner scope.
        QPainter painter(this);
        painter.setPen(theme::resultsBorder);
        painter.drawLine(0, 0, 0, height());
    }
    LineColumn::paintEvent(event);
}

// Text and colour are compared together, so a row whose text stays the same but whose colour
// changes is still repainted.
ResultsColumn::Drawn ResultsColumn::drawnFor(int blockNumber) const
{
    return {fullText(blockNumber), colorFor(blockNumber).rgba()};
}

void ResultsColumn::updateChangedFrom(int blockNumber)
{
    // Rows drawn long ago are forgotten now and then; a row without a record
    // counts as changed.
    constexpr qsizetype MaxKept = 4096;
    if (m_drawn.size() > MaxKept)
        m_drawn.clear();
    const QRect span = visibleSpan();
    forEachVisibleRow([&](int number, const QRect &row, qreal) {
        if (number < blockNumber)
            return true;
        const auto drawn = m_drawn.constFind(number);
        if (number == blockNumber || drawn == m_drawn.constEnd() || *drawn != drawnFor(number))
            update(row.intersected(span));
        return true;
    });
}

void ResultsColumn::paintRow(QPainter &painter, int blockNumber, const QRect &row, qreal baseline)
{
    const Drawn drawn = drawnFor(blockNumber);
    // Recorded before the empty check, so that a row drawn blank is also known and is not taken as
    // changed next time.
    m_drawn.insert(blockNumber, drawn);
    if (drawn.text.isEmpty())
        return;
    const Shown &text = shown(drawn.text);
    // QRect::right() is one less than the edge, hence the + 1. In a column 128 wide, text with an
    // advance of 40 starts at 128 - 12 - 40 = 76.
    const qreal x = row.right() + 1 - ResultsRightInset - text.advance;
    painter.setPen(QColor::fromRgba(drawn.color));
    painter.drawText(QPointF(x, baseline), text.text);
}

void LineColumn::wheelEvent(QWheelEvent *event)
{
    // The editor's viewport scrolls exactly as under the pointer over the
    // text, with the same steps, acceleration and touchpad pixel deltas.
    QWidget *viewport = m_editor->viewport();
    const QPointF at = viewport->mapFromGlobal(event->globalPosition());
    QWheelEvent forwarded(at, event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                          event->modifiers(), event->phase(), event->inverted(), event->source(),
                          event->pointingDevice());
    QCoreApplication::sendEvent(viewport, &forwarded);
    // Passes the viewport's answer back, so a wheel step it did not take can still go on to this
    // column's parent.
    event->setAccepted(forwarded.isAccepted());
}

bool LineColumn::event(QEvent *event)
{
    // A touch drag moves the note by the distance dragged: the scroller works
    // in pixels, the editor's scroll bar in rows of the font's line spacing.
    QScrollBar *bar = m_editor->verticalScrollBar();
    // At least 1, because the Scroll branch divides by it.
    const qreal row = qMax(1, m_editor->fontMetrics().lineSpacing());
    if (event->type() == QEvent::ScrollPrepare) {
        auto *prepare = static_cast<QScrollPrepareEvent *>(event);
        prepare->setViewportSize(size());
        // With 20 pixels a row and a scroll bar maximum of 200, the range is 4000 pixels high; a
        // content position of 250 then sets the bar to 13, as 12.5 rounds up. The zero width rules
        // out sideways movement.
        prepare->setContentPosRange(QRectF(0, 0, 0, bar->maximum() * row));
        prepare->setContentPos(QPointF(0, bar->value() * row));
        // The scroller starts only if this event is accepted.
        prepare->accept();
        return true;
    }
    if (event->type() == QEvent::Scroll) {
        bar->setValue(qRound(static_cast<QScrollEvent *>(event)->contentPos().y() / row));
        return true;
    }
    return QWidget::event(event);
}

bool ResultsColumn::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int hit = rowAt(help->pos());
        const QString full = fullText(hit);
        // The texts differ only when the result was elided, so a result that fits gets no tooltip
        // and any tooltip still open is hidden.
        if (hit >= 0 && shownText(hit) != full)
            QToolTip::showText(help->globalPos(), full, this);
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::Leave)
        unsetCursor();
    return LineColumn::event(event);
}

void ResultsColumn::updatePointer(const QPoint &pos)
{
    if (rowKind(rowAt(pos)) == RowKind::Value)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void ResultsColumn::rowsShown()
{
    // The results or the rows may have moved under a pointer that rests.
    if (underMouse())
        updatePointer(mapFromGlobal(QCursor::pos()));
    LineColumn::rowsShown();
}

void ResultsColumn::mouseMoveEvent(QMouseEvent *event)
{
    updatePointer(event->position().toPoint());
    LineColumn::mouseMoveEvent(event);
}

void ResultsColumn::mousePressEvent(QMouseEvent *event)
{
    // Each press starts afresh, so a row left over from an earlier press cannot be copied.
    m_pressedRow = -1;
    if (event->button() == Qt::LeftButton) {
        const int row = rowAt(event->position().toPoint());
        if (rowKind(row) == RowKind::Value) {
            m_pressedRow = row;
            event->accept();
            return;
        }
    }
    LineColumn::mousePressEvent(event);
}

void ResultsColumn::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared whichever way the release goes. Releasing on another row, or outside the rows,
    // cancels the copy; copyResult checks the row's kind again, as the result may have changed
    // since the press.
    const int pressed = std::exchange(m_pressedRow, -1);
    if (event->button() == Qt::LeftButton && pressed >= 0 && rowAt(event->position().toPoint()) == pressed) {
        copyResult(pressed);
        event->accept();
        return;
    }
    LineColumn::mouseReleaseEvent(event);
}

} // namespace tallyleaf
