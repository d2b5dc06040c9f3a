// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/bar_button.h"

#include "style/theme.h"

namespace tallyleaf {

namespace {

constexpr int ButtonPixels = 40;
constexpr int IconPixels = 24;

} // namespace

BarButton::BarButton(const QString &objectName, QWidget *parent) : QToolButton(parent)
{
    setObjectName(objectName);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(IconPixels, IconPixels));
    // Leaves (40 - 24) / 2 = 8 pixels on each side of the icon, and keeps a layout from stretching
    // the button out of its square shape.
    setFixedSize(ButtonPixels, ButtonPixels);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(theme::sheets::barButton());
}

} // namespace tallyleaf
