// SPDX-License-Identifier: GPL-3.0-or-later
#include "keypad/key_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "style/fonts.h"
#include "style/theme.h"

namespace tallyleaf {

namespace {

constexpr qreal KeyRadius = 12;
constexpr int LabelPixelSize = 20;
// Room kept free on either side of a label before it is scaled down.
constexpr qreal LabelPadding = 6;
// The largest label size for a key's height: 20 fits every key of 34 and
// more, and a shorter key keeps the same share of room above and below.
constexpr qreal LabelPerHeight = 0.6;

struct RoleColours {
    QColor background;
    QColor label;
};

// A key's colours tell its role.
RoleColours roleColours(keys::Role role)
{
    switch (role) {
    case keys::Role::Primary: return {theme::seed, Qt::white};
    case keys::Role::Secondary: return {theme::paleBlue, theme::darkBlue};
    case keys::Role::Plain: break;
    }
    return {Qt::white, theme::nearBlack};
}

} // namespace

KeyButton::KeyButton(const QString &label, keys::Role role, QWidget *parent)
    : QPushButton(label, parent)
    , m_label(label)
    , m_role(role)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setFlat(true);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont labelFont = fonts::medium(font());
    labelFont.setPixelSize(LabelPixelSize);
    setFont(labelFont);
    setAccessibleName(keys::spokenName(label).toString());
}

QColor KeyButton::backgroundColor() const
{
    return roleColours(m_role).background;
}

QColor KeyButton::labelColor() const
{
    return roleColours(m_role).label;
}

qreal KeyButton::labelPixelSize() const
{
    const qreal tallest = std::min<qreal>(LabelPixelSize, height() * LabelPerHeight);
    const qreal advance = QFontMetricsF(font()).horizontalAdvance(m_label);
    const qreal room = std::max<qreal>(0, width() - 2 * LabelPadding);
    if (advance <= room || advance <= 0)
        return tallest;
    return std::min(tallest, LabelPixelSize * room / advance);
}

QSize KeyButton::sizeHint() const
{
    return {72, Height};
}

QSize KeyButton::minimumSizeHint() const
{
    return {0, MinimumHeight};
}

void KeyButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Press and hover feedback: the label's colour laid over the key, as a
    // filled button shows it.
    QColor fill = backgroundColor();
    if (isDown())
        fill = theme::blend(fill, labelColor(), 0.12);
    else if (underMouse())
        fill = theme::blend(fill, labelColor(), 0.08);

    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), KeyRadius, KeyRadius);
    painter.fillPath(shape, fill);

    // The label is drawn at its full size and scaled about the key's centre,
    // so a long label shrinks as a whole when the key is narrow. Its capitals
    // and digits are centred, whatever room the font's line metrics leave
    // above and below them.
    const qreal scale = labelPixelSize() / LabelPixelSize;
    if (scale <= 0)
        return;
    const QFontMetricsF metrics(font());
    painter.setPen(labelColor());
    painter.setFont(font());
    painter.translate(QRectF(rect()).center());
    painter.scale(scale, scale);
    painter.drawText(QPointF(-metrics.horizontalAdvance(m_label) / 2, metrics.capHeight() / 2), m_label);
}

void KeyButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    update();
}

void KeyButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    update();
}

} // namespace tallyleaf
