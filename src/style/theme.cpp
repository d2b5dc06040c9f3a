// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/theme.h"

namespace tallyleaf::theme {

namespace {

// The colour's own alpha is ignored and `alpha`, from 0 to 255, is written in its place. The seed
// with alpha 20 becomes "rgba(42, 92, 170, 20)".
QString rgba(const QColor &color, int alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

// Gives "#RRGGBB" without the alpha, so it suits opaque colours: `inverseSurface` becomes
// "#2F3033".
QString hex(const QColor &color)
{
    return color.name(QColor::HexRgb).toUpper();
}

} // namespace

QColor blend(const QColor &base, const QColor &over, qreal amount)
{
    // Amount 0 gives `base` and 1 gives `over`; white under black at 0.25 leaves each colour
    // channel at 0.75. Alpha is mixed the same way, so the alpha of `over` does not weaken its
    // effect. `amount` is not clamped here.
    const auto mix = [amount](qreal a, qreal b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(float(mix(base.redF(), over.redF())), float(mix(base.greenF(), over.greenF())),
                            float(mix(base.blueF(), over.blueF())), float(mix(base.alphaF(), over.alphaF())));
}

namespace sheets {

QString barButton()
{
    return QStringLiteral("QToolButton { border: none; border-radius: 20px; background: transparent; }"
                          "QToolButton:hover { background: %1; }"
                          "QToolButton:pressed { background: %2; }")
        .arg(rgba(seed, BarButtonHoverAlpha), rgba(seed, BarButtonPressedAlpha));
}

QString notice()
{
    // The two colours are filled in together and the size afterwards, when %3 is the lowest marker
    // left.
    return QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; padding: 12px 16px; "
                          "font-size: %3px; }")
        .arg(hex(inverseSurface), hex(inverseOnSurface))
        .arg(TextPixels);
}

QString noteScrollBar(bool scrollable)
{
    // Without anything to scroll the bar keeps its room, but no handle shows.
    const QString handle = scrollable ? hex(scrollHandle) : QStringLiteral("transparent");
    // The hover colour has to turn transparent too, or the handle would appear when the pointer
    // crosses an idle bar.
    const QString hover = scrollable ? hex(scrollHandleHover) : QStringLiteral("transparent");
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px 2px 1px; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; }"
               "QScrollBar::handle:vertical:hover { background: %2; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        .arg(handle, hover);
}

QString textButton()
{
    return QStringLiteral(
               "QPushButton { color: %1; border: none; border-radius: 18px; padding: 9px 14px; "
               "background: transparent; }"
               "QPushButton:hover { background: %2; }"
               "QPushButton:pressed { background: %3; }")
        .arg(seed.name(), paleBlue.name(), selection.name());
}

} // namespace sheets

} // namespace tallyleaf::theme
