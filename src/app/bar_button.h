// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QToolButton>

namespace tallyleaf {

/// A round icon button of the top bar: 40 wide with a 24 pixel icon, tinted
/// under the pointer, and never taking the editor's keyboard focus.
class BarButton : public QToolButton {
    Q_OBJECT
public:
    BarButton(const QString &objectName, QWidget *parent);
};

} // namespace tallyleaf
