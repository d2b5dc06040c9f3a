// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/notice.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

#include "style/theme.h"

namespace tallyleaf {

namespace {

// Shows a passing message over its parent and hides it by a timer. showText() stores the text, has
// fit() size and place the label, then shows it and starts the timer; the event filter on the
// parent calls fit() again on a resize. textSize() does the measuring for both fit() and
// heightForWidth().
constexpr int ShownMillis = 4000;
// Space kept between the notice and the parent's bottom and side edges.
constexpr int BottomGap = 16;
constexpr int SideGap = 16;
constexpr int MinimumWidth = 120;

// Measuring and painting share this option; with different ones the painted lines could break
// elsewhere and overflow the measured height.
QTextOption textOption()
{
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

Notice::Notice(QWidget *parent) : QLabel(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("notice"));
    setStyleSheet(theme::sheets::notice());
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    // The notice lies over the keypad; clicks go through it to the keys.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    m_timer->setSingleShot(true);
    m_timer->setInterval(ShownMillis);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    parent->installEventFilter(this);
}

void Notice::showText(const QString &text)
{
    setText(text);
    // The style sheet must take effect before fit() reads the font and the frame's room; a label
    // not yet shown may still lack it.
    ensurePolished();
    fit();
    raise();
    show();
    // Starting a running timer restarts it, so a second message gets its full 4000 ms.
    m_timer->start();
}

QSize Notice::textSize(int width) const
{
    QTextLayout layout(text(), font());
    layout.setTextOption(textOption());
    qreal height = 0;
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    // Rounded up, so that losing a fraction of a pixel does not force another line break.
    return {qCeil(widest), qCeil(height)};
}

QSize Notice::frameRoom() const
{
    return size() - contentsRect().size();
}

int Notice::heightForWidth(int width) const
{
    const QSize room = frameRoom();
    return textSize(qMax(1, width - room.width())).height() + room.height();
}

void Notice::fit()
{
    const QWidget *host = parentWidget();
    const QSize room = frameRoom();
    // A host 400 wide allows 368. One 100 wide would allow only 68, so the minimum of 120 holds
    // and a full-width notice overhangs by 10 on each side.
    const int widest = qMax(MinimumWidth, host->width() - 2 * SideGap);
    const QSize text = textSize(qMax(1, widest - room.width()));
    resize(qMin(widest, text.width() + room.width()), text.height() + room.height());
    move((host->width() - width()) / 2, host->height() - height() - BottomGap);
}

bool Notice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        fit();
    return QLabel::eventFilter(watched, event);
}

void Notice::paintEvent(QPaintEvent *event)
{
    // The frame draws the style sheet's background; the text is drawn with
    // the same wrapping that sized the notice.
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(QRectF(contentsRect()), text(), textOption());
}

} // namespace tallyleaf
