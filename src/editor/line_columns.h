#pragma once

#include <QWidget>

class QTextBlock;

namespace tallyleaf {

class NoteEditor;
class NoteResults;

/// A column beside the editor that draws one entry per note line, level with
/// the first row of that line in the editor, from the editor's own block
/// geometry. Only the lines in view are drawn, and the column scrolls with
/// the editor because it is redrawn whenever the editor's view changes.
class LineColumn : public QWidget {
    Q_OBJECT
public:
    LineColumn(NoteEditor *editor, QWidget *parent);

    /// Where the first row of `blockNumber`'s line stands in this column,
    /// or an empty rectangle when that line is out of view.
    QRect rowRect(int blockNumber) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    /// Draws the entry of line `blockNumber` in `row`; `baseline` is the
    /// editor's baseline of that row, in this column's coordinates.
    virtual void paintRow(QPainter &painter, int blockNumber, const QRect &row, qreal baseline) = 0;
    /// The vertical span in which rows are drawn: the editor's viewport.
    QRect visibleSpan() const;
    /// Calls `visit(blockNumber, row, baseline)` for every line in view.
    template <typename Visit>
    void forEachVisibleRow(Visit visit) const;

    NoteEditor *m_editor;
};

/// The line-number gutter, 34 wide.
class LineGutter : public LineColumn {
    Q_OBJECT
public:
    LineGutter(NoteEditor *editor, QWidget *parent);
    static constexpr int Width = 34;

protected:
    void paintRow(QPainter &painter, int blockNumber, const QRect &row, qreal baseline) override;
};

/// The results column, 128 wide: each line's display text, right-aligned,
/// "Error" in red; a value cut by the ellipsis shows whole in a tooltip.
class ResultsColumn : public LineColumn {
    Q_OBJECT
public:
    ResultsColumn(NoteEditor *editor, QWidget *parent);
    static constexpr int Width = 128;

    /// Where the rows' results come from; each painted or read row is
    /// evaluated first if it was not yet.
    void setResults(NoteResults *results);
    /// The text drawn for line `blockNumber`, after eliding.
    QString shownText(int blockNumber) const;
    QColor colorFor(int blockNumber) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintRow(QPainter &painter, int blockNumber, const QRect &row, qreal baseline) override;
    bool event(QEvent *event) override;

private:
    QString fullText(int blockNumber) const;
    int textWidth() const;

    NoteResults *m_results = nullptr;
};

} // namespace tallyleaf
