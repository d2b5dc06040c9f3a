#include "line_columns.h"

#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>

#include "note_editor.h"
#include "note_results.h"
#include "theme.h"

namespace tallyleaf {

namespace {

constexpr int GutterFontPixels = 13;
constexpr int ResultFontPixels = 16;
constexpr int ResultsLeftInset = 8;
constexpr int ResultsRightInset = 12;

QFont pixelFont(const QFont &base, int pixels)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return f;
}

} // namespace

LineColumn::LineColumn(NoteEditor *editor, QWidget *parent) : QWidget(parent), m_editor(editor)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The editor reports every change of its view: scrolling, typing, resizing
    // and relayout. Each one repaints the lines in view.
    connect(editor, &QPlainTextEdit::updateRequest, this, [this] { update(); });
    connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
}

QRect LineColumn::visibleSpan() const
{
    const QRect viewport = m_editor->viewport()->geometry();
    const QPoint topLeft = m_editor->mapTo(parentWidget(), viewport.topLeft()) - pos();
    return QRect(0, topLeft.y(), width(), viewport.height());
}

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
        if (!block.isVisible())
            continue;
        const QTextLayout *layout = block.layout();
        qreal rowTop = top;
        qreal rowHeight = geometry.height();
        qreal ascent = rowHeight * 0.8;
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
        return number < blockNumber;
    });
    return found;
}

void LineColumn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(visibleSpan());
    forEachVisibleRow([&](int number, const QRect &row, qreal baseline) {
        paintRow(painter, number, row, baseline);
        return true;
    });
}

LineGutter::LineGutter(NoteEditor *editor, QWidget *parent) : LineColumn(editor, parent)
{
    setObjectName(QStringLiteral("lineGutter"));
    setFixedWidth(Width);
    setFont(pixelFont(editor->font(), GutterFontPixels));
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

int ResultsColumn::textWidth() const
{
    return width() - 1 - ResultsLeftInset - ResultsRightInset;
}

QString ResultsColumn::shownText(int blockNumber) const
{
    return fontMetrics().elidedText(fullText(blockNumber), Qt::ElideRight, textWidth());
}

QColor ResultsColumn::colorFor(int blockNumber) const
{
    const bool error = m_results && m_results->outcome(blockNumber).isError();
    return error ? theme::errorText : theme::resultText;
}

void ResultsColumn::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setPen(theme::resultsBorder);
        painter.drawLine(0, 0, 0, height());
    }
    LineColumn::paintEvent(event);
}

void ResultsColumn::paintRow(QPainter &painter, int blockNumber, const QRect &row, qreal baseline)
{
    const QString text = shownText(blockNumber);
    if (text.isEmpty())
        return;
    const QFontMetricsF fm(font());
    const qreal x = row.right() + 1 - ResultsRightInset - fm.horizontalAdvance(text);
    painter.setPen(colorFor(blockNumber));
    painter.drawText(QPointF(x, baseline), text);
}

bool ResultsColumn::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        int hit = -1;
        forEachVisibleRow([&](int number, const QRect &row, qreal) {
            if (row.contains(help->pos()))
                hit = number;
            return hit < 0;
        });
        const QString full = fullText(hit);
        if (hit >= 0 && shownText(hit) != full)
            QToolTip::showText(help->globalPos(), full, this);
        else
            QToolTip::hideText();
        return true;
    }
    return LineColumn::event(event);
}

} // namespace tallyleaf
