// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/long_line_layout.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <vector>

namespace tallyleaf {

namespace {

/// Characters above this one may belong to scripts whose line breaking the
/// text engine tailors, or be marks without width: a stretch ends there.
constexpr char16_t LastPlainCharacter = 0x02FF;

/// A stretch this many times longer than a screen line could hold at the
/// narrowest character's width is taken to be wider than the screen line.
constexpr qreal ReachFactor = 2.0;

/// Where the stretches of a line end: the places where wrapping at word
/// boundaries may break the line, and every character that the wrapping
/// treats apart from the rest (white space, soft hyphens, controls, objects,
/// characters from outside the plain range or missing from the font).
struct Stretches {
    std::vector<int> breaks;
    std::vector<int> specials;
    qreal narrowest = 0;

    /// The end of the stretch that starts at `from`: the first break after
    /// it or the first special character at or after it.
    int endAfter(int from) const
    {
        const auto b = std::upper_bound(breaks.begin(), breaks.end(), from);
        const auto s = std::lower_bound(specials.begin(), specials.end(), from);
        return std::min(b == breaks.end() ? INT_MAX : *b, s == specials.end() ? INT_MAX : *s);
    }
};

Stretches stretchesOf(const QString &text, const QFont &font)
{
    Stretches result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        result.breaks.push_back(int(at));

    const QFontMetricsF metrics(font);
    // Whether each plain character is special, and the narrowest width of
    // the others, measured once per character.
    std::vector<signed char> special(LastPlainCharacter + 1, -1);
    result.narrowest = qreal(INT_MAX);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        bool isSpecial = c > LastPlainCharacter;
        if (!isSpecial) {
            if (special[c] < 0) {
                const QChar ch(c);
                const qreal width = metrics.horizontalAdvance(ch);
                const bool apart = c < 0x20 || ch.isSpace() || c == QChar::SoftHyphen || !metrics.inFont(ch)
                    || width <= 0;
                special[c] = apart ? 1 : 0;
                if (!apart)
                    result.narrowest = std::min(result.narrowest, width);
            }
            isSpecial = special[c] != 0;
        }
        if (isSpecial)
            result.specials.push_back(int(i));
    }
    return result;
}

/// Places a screen line below those above it, `height` high so far, as the
/// plain layout does, and adds its height.
void placeLine(QTextLine &line, qreal available, qreal margin, qreal &height)
{
    line.setLeadingIncluded(true);
    line.setLineWidth(available);
    line.setPosition(QPointF(margin, height));
    height += line.height();
    if (line.leading() < 0)
        height += qCeil(line.leading());
}

} // namespace

LongLineLayout::LongLineLayout(QTextDocument *document, std::function<qreal()> textWidth)
    : QPlainTextDocumentLayout(document), m_textWidth(std::move(textWidth)), m_blockCount(document->blockCount())
{
}

bool LongLineLayout::wrapsLong(const QTextBlock &block) const
{
    const QTextOption option = document()->defaultTextOption();
    return block.isValid() && block.length() > LongLineLength && block.layout()->preeditAreaText().isEmpty()
        && option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere
        && !(option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators) && m_textWidth() > 0;
}

QRectF LongLineLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (block.isValid() && block.layout()->lineCount() == 0)
        layOut(block);
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void LongLineLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument *doc = document();
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(qMax(0, from + charsRemoved + charsAdded - 1));
    if (first == last && doc->blockCount() == m_blockCount && first.isValid() && first.length() > 0) {
        // A change inside one line: lay it out again and tell the views what
        // changed, as the plain layout does.
        const qreal heightBefore = blockBoundingRect(first).height();
        layOut(first);
        if (blockBoundingRect(first).height() == heightBefore)
            emit updateBlock(first);
        else
            emit update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
        return;
    }
    m_blockCount = doc->blockCount();
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
}

void LongLineLayout::layOut(const QTextBlock &block) const
{
    if (wrapsLong(block))
        layOutLong(block);
    else
        layOutPlain(block);
}

void LongLineLayout::layOutPlain(const QTextBlock &block) const
{
    // The plain layout's own steps: one screen line after another at the
    // layout's text width, or unbounded without one.
    QTextDocument *doc = document();
    const qreal margin = doc->documentMargin();
    const QTextOption option = doc->defaultTextOption();
    QTextLayout *layout = block.layout();
    layout->setTextOption(option);
    qreal extraMargin = 0;
    if (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        extraMargin = QFontMetrics(block.charFormat().font()).horizontalAdvance(QChar(0x21B5));
    qreal available = m_textWidth();
    if (available <= 0)
        available = qreal(INT_MAX);
    available -= 2 * margin + extraMargin;
    layout->beginLayout();
    qreal height = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine())
        placeLine(line, available, margin, height);
    layout->endLayout();
    settleLineCount(block);
}

void LongLineLayout::settleLineCount(const QTextBlock &block) const
{
    QTextDocument *doc = document();
    const int linesBefore = doc->lineCount();
    const_cast<QTextBlock &>(block).setLineCount(block.isVisible() ? block.layout()->lineCount() : 0);
    if (doc->lineCount() != linesBefore)
        emit const_cast<LongLineLayout *>(this)->documentSizeChanged(documentSize());
}

void LongLineLayout::layOutLong(const QTextBlock &block) const
{
    QTextDocument *doc = document();
    const qreal margin = doc->documentMargin();
    const qreal available = m_textWidth() - 2 * margin;
    const QTextOption option = doc->defaultTextOption();
    QTextOption anywhere = option;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);

    const QString text = block.text();
    const Stretches stretches = stretchesOf(text, doc->defaultFont());
    const qreal reach = ReachFactor * available / stretches.narrowest + 8;

    QTextLayout *layout = block.layout();
    bool plainOnly = false;
    for (;;) {
        layout->setTextOption(option);
        layout->beginLayout();
        qreal height = 0;
        int lineStart = 0;
        bool confirmed = true;
        for (;;) {
            const int stretchEnd = plainOnly ? lineStart : std::min<int>(stretches.endAfter(lineStart), int(text.size()));
            const bool breakAnywhere = stretchEnd - lineStart > reach;
            layout->setTextOption(breakAnywhere ? anywhere : option);
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            placeLine(line, available, margin, height);
            lineStart = line.textStart() + line.textLength();
            // Broken anywhere, the screen line must end inside the stretch:
            // then the stretch did not fit, and wrapping at word boundaries
            // falls back to this very line.
            if (breakAnywhere && lineStart >= stretchEnd) {
                confirmed = false;
                break;
            }
        }
        layout->endLayout();
        layout->setTextOption(option);
        if (confirmed)
            break;
        plainOnly = true;
    }
    settleLineCount(block);
}

} // namespace tallyleaf
