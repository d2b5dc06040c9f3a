// SPDX-License-Identifier: GPL-3.0-or-later
#include "keypad/page_indicator.h"

#include <QPainter>
#include <QVariantAnimation>

#include "style/theme.h"

namespace tallyleaf {

namespace {

// Draws a row of dots in which one mark, worth 1 in total, is shared out among them. Each dot's
// width, place and colour are computed on demand from its share, which blends from a stored
// starting share to the current dot as the animation advances. Changing the dot stores the shares
// of that moment as the new start, so an interrupted change goes on without a jump.
constexpr int DotHeight = 8;
constexpr int DotWidth = 8;
constexpr int MarkedDotWidth = 18;
constexpr int DotMargin = 4;
constexpr int DotAnimationMs = 180;

} // namespace

PageIndicator::PageIndicator(int count, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
    , m_markFrom(std::size_t(count), 0.0)
    , m_animation(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (count > 0)
        m_markFrom[0] = 1.0;
    setFixedSize(sizeHint());
    m_animation->setDuration(DotAnimationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
    });
}

void PageIndicator::setCurrent(int index)
{
    if (index == m_current || index < 0 || index >= m_count)
        return;
    // Must run before m_current and m_progress change, since markAmount() reads both. Halfway from
    // dot 0 to dot 1 both hold 0.5, and going back to 0 then starts from there.
    for (int i = 0; i < m_count; ++i)
        m_markFrom[std::size_t(i)] = markAmount(i);
    m_current = index;
    m_progress = 0;
    // start() does nothing on a running animation, so it is stopped first to begin again from 0.
    m_animation->stop();
    m_animation->start();
    update();
}

qreal PageIndicator::markAmount(int index) const
{
    const qreal target = index == m_current ? 1.0 : 0.0;
    const qreal from = m_markFrom[std::size_t(index)];
    return from + (target - from) * m_progress;
}

QRectF PageIndicator::dotRect(int index) const
{
    qreal x = 0;
    for (int i = 0; i <= index; ++i) {
        // With dot 0 fully marked, dot 1 starts at 18 + 2 * 4 + 4 = 30.
        const qreal w = DotWidth + (MarkedDotWidth - DotWidth) * markAmount(i);
        if (i == index)
            return {x + DotMargin, (height() - DotHeight) / 2.0, w, qreal(DotHeight)};
        x += w + 2 * DotMargin;
    }
    // Reached only for a negative index, when the loop never runs.
    return {};
}

QColor PageIndicator::dotColor(int index) const
{
    return theme::blend(theme::dotInactive, theme::seed, markAmount(index));
}

QSize PageIndicator::sizeHint() const
{
    // The widths of the dots always add up to one marked and the rest plain.
    const int dots = m_count > 0 ? MarkedDotWidth + (m_count - 1) * DotWidth : 0;
    // Two dots take 18 + 8 + 16 = 42 pixels, also during the animation, so the fixed size holds.
    return {dots + 2 * DotMargin * m_count, DotHeight};
}

void PageIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m_count; ++i) {
        painter.setBrush(dotColor(i));
        const qreal radius = DotHeight / 2.0;
        painter.drawRoundedRect(dotRect(i), radius, radius);
    }
}

} // namespace tallyleaf
