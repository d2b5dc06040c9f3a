// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QHash>
#include <QRgb>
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
    /// The line whose row holds `pos`, or -1 when none does.
    int rowAt(const QPoint &pos) const;
    /// The lines whose rows are in view, from the top.
    std::vector<int> visibleRows() const;
    /// What a screen reader says for the row of line `blockNumber`: "Line "
    /// and the line's number.
    virtual QString rowAccessibleName(int blockNumber) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    /// The wheel and the touchpad over the column scroll the note, so the
    /// columns and the editor stay level.
    void wheelEvent(QWheelEvent *event) override;
    /// A touch drag over the column scrolls the note as well.
    bool event(QEvent *event) override;
    /// Runs once after the rows in view were painted, when the event loop is
    /// next free: the rows drawn are then the rows a reader should be told of.
    virtual void rowsShown();
    /// Draws the entry of line `blockNumber` in `row`; `baseline` is the
    /// editor's baseline of that row, in this column's coordinates.
    virtual void paintRow(QPainter &painter, int blockNumber, const QRect &row, qreal baseline) = 0;
    /// The vertical span in which rows are drawn: the editor's viewport.
    QRect visibleSpan() const;
    /// Calls `visit(blockNumber, row, baseline)` for every line in view.
    template <typename Visit>
    void forEachVisibleRow(Visit visit) const;

    NoteEditor *m_editor;

private:
    bool m_rowsShownPending = false;
};

/// The line-number gutter: 34 wide, and wider when the largest line number
/// of the note needs more room.
class LineGutter : public LineColumn {
    Q_OBJECT
public:
    LineGutter(NoteEditor *editor, QWidget *parent);
    static constexpr int Width = 34;

    /// The width that shows every number up to `lineCount` whole.
    int widthFor(int lineCount) const;
    /// Takes that width; the gutter does so itself whenever the editor's
    /// count of lines changes.
    void fitLines(int lineCount);

protected:
    void paintRow(QPainter &painter, int blockNumber, const QRect &row, qreal baseline) override;
};

/// The results column, 128 wide: each line's display text, right-aligned,
/// "Error" in red; a value cut by the ellipsis shows whole in a tooltip.
/// A click on a value copies it whole to the clipboard.
class ResultsColumn : public LineColumn {
    Q_OBJECT
public:
    /// What a line's result is, as far as copying and reading it go.
    enum class RowKind { Nothing, Value, Error };

    ResultsColumn(NoteEditor *editor, QWidget *parent);
    static constexpr int Width = 128;

    /// Where the rows' results come from; each painted or read row is
    /// evaluated first if it was not yet.
    void setResults(NoteResults *results);
    /// The text drawn for line `blockNumber`, after eliding.
    QString shownText(int blockNumber) const;
    QColor colorFor(int blockNumber) const;
    /// "Line ", the line's number, ": " and its whole result, or "no result".
    QString rowAccessibleName(int blockNumber) const override;

    /// Repaints what a change that starts on line `blockNumber` alters: that
    /// line's row, and the rows in view below it whose result is no longer
    /// the one drawn. Their results are evaluated now, as a repaint would.
    void updateChangedFrom(int blockNumber);

    /// Puts the whole result of line `blockNumber` on the clipboard and emits
    /// resultCopied, when that result is a value; otherwise does nothing and
    /// returns false.
    bool copyResult(int blockNumber);

signals:
    void resultCopied(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintRow(QPainter &painter, int blockNumber, const QRect &row, qreal baseline) override;
    void rowsShown() override;
    bool event(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    /// A result as the column draws it: elided to the column, and its width.
    struct Shown {
        QString text;
        qreal advance = 0;
    };
    /// How `full` is drawn, measured once for each text while the column's
    /// width and font stay: repainting the rows after a key press then
    /// shapes each result only to draw it.
    const Shown &shown(const QString &full) const;
    QString fullText(int blockNumber) const;
    RowKind rowKind(int blockNumber) const;
    int textWidth() const;
    /// A pointing hand over a row that a click would copy.
    void updatePointer(const QPoint &pos);

    NoteResults *m_results = nullptr;
    /// What was last drawn on each line's row, and in which colour.
    struct Drawn {
        QString text;
        QRgb color = 0;
        bool operator==(const Drawn &) const = default;
    };
    Drawn drawnFor(int blockNumber) const;
    QHash<int, Drawn> m_drawn;
    mutable QHash<QString, Shown> m_shown;
    mutable int m_shownWidth = -1;
    mutable QFont m_shownFont;
    // The line under the last left press, copied if the release ends there.
    int m_pressedRow = -1;
};

} // namespace tallyleaf
