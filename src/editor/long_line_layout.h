// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextDocumentLayout>

#include <functional>

namespace tallyleaf {

/// The editor's document layout: the plain editor's own, except that a long
/// line is wrapped in time proportional to its length, and that it keeps no
/// record of the widest line.
///
/// The plain layout notes the widest line it has laid out, for a horizontal
/// scroll bar that a wrapping editor never shows, and when that line gets
/// narrower it looks through every line of the note for the next widest,
/// making a layout object for each one. Which line holds that record depends
/// on what was laid out before the last change of the editor's width, so in a
/// long note a key press on some line could take seconds. Here every line is
/// laid out the way the plain layout does it, minus that record.
///
/// Wrapping at word boundaries measures, for each screen line, the whole
/// stretch of text up to the next place where the line may break, and only
/// then breaks the stretch anywhere when it is wider than the screen line.
/// A line of thousands of characters without such a place (arithmetic such
/// as «1+1+1…» has none) is measured again for each of its screen lines:
/// the cost grows with the square of its length. Here, a screen line that
/// starts in a stretch far longer than a screen line can hold is broken
/// anywhere straight away, which gives the same screen line; where that
/// cannot be shown from the result, the line is laid out the plain way.
class LongLineLayout : public QPlainTextDocumentLayout {
    Q_OBJECT

public:
    /// `textWidth` answers the width the editor gives its text, the one the
    /// plain layout wraps at.
    LongLineLayout(QTextDocument *document, std::function<qreal()> textWidth);

    QRectF blockBoundingRect(const QTextBlock &block) const override;

    /// Lines shorter than this, in code units, keep the plain layout.
    static constexpr int LongLineLength = 2000;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    /// Whether `block` is laid out by the long-line wrapping.
    bool wrapsLong(const QTextBlock &block) const;
    void layOut(const QTextBlock &block) const;
    void layOutLong(const QTextBlock &block) const;
    void layOutPlain(const QTextBlock &block) const;
    /// Sets the block's count of screen lines and tells the views when the
    /// note's count changed.
    void settleLineCount(const QTextBlock &block) const;

    std::function<qreal()> m_textWidth;
    int m_blockCount = 1;
};

} // namespace tallyleaf
