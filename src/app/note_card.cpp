// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/note_card.h"

#include <QPaintEvent>
#include <QPainter>

#include "style/theme.h"

namespace tallyleaf {

NoteCard::NoteCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("noteCard"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSize NoteCard::sizeHint() const
{
    return {QWidget::sizeHint().width(), minimumSizeHint().height()};
}

void NoteCard::paintEvent(QPaintEvent *event)
{
    // The card and its shadow change only with the size; every repaint
    // after a keystroke copies the dirty part of a cached picture.
    const qreal ratio = devicePixelRatioF();
    if (m_cache.size() != size() * ratio || m_cache.devicePixelRatio() != ratio)
        m_cache = renderCard(ratio);
    // One copy for each dirty rectangle: the painter copies only what a
    // rectangular clip lets through, but takes the slow way through the
    // whole picture against a clip of several rectangles (the edited line
    // beside the rows whose result changed), several times as long.
    QPainter painter(this);
    for (const QRect &dirty : event->region()) {
        painter.setClipRect(dirty);
        painter.drawPixmap(0, 0, m_cache);
    }
}

QPixmap NoteCard::renderCard(qreal ratio) const
{
    QPixmap pixmap(size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    // A shadow 3 down with a blur of 10: layers that fade outwards.
    constexpr int Blur = 10;
    const QRectF shadow = card.translated(0, 3);
    painter.setPen(Qt::NoPen);
    for (int i = Blur; i >= 1; --i) {
        const qreal t = qreal(i) / Blur;
        QColor c = theme::cardShadow;
        c.setAlphaF(theme::cardShadow.alphaF() * (1.0 - t) * (1.0 - t) * 0.35);
        painter.setBrush(c);
        const qreal grow = i * 0.5;
        painter.drawRoundedRect(shadow.adjusted(-grow, -grow, grow, grow), Radius + grow, Radius + grow);
    }
    painter.setBrush(theme::card);
    painter.drawRoundedRect(card, Radius, Radius);
    return pixmap;
}

} // namespace tallyleaf
