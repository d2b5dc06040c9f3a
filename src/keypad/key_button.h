// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

#include "keypad/key_table.h"

namespace tallyleaf {

/// One key of the keypad. Paints itself by role (primary "=", secondary
/// operators and commands, plain digits) and never takes keyboard focus, so
/// the editor keeps its caret while the keypad is used.
class KeyButton : public QPushButton {
    Q_OBJECT
public:
    /// Every key's height, in logical pixels, where the window has room.
    static constexpr int Height = 50;
    /// The least height a key gives up to on a short screen: still a target
    /// that a pointer or a finger hits without care.
    static constexpr int MinimumHeight = 24;

    KeyButton(const QString &label, keys::Role role, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    bool isPrimary() const { return m_role == keys::Role::Primary; }
    bool isSecondary() const { return m_role == keys::Role::Secondary; }

    QColor backgroundColor() const;
    QColor labelColor() const;
    /// The pixel size at which the label is drawn: 20, or less when the label
    /// at 20 would not fit the key's width or, on a key made short, its
    /// height. Never more than 20.
    qreal labelPixelSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_label;
    keys::Role m_role;
};

} // namespace tallyleaf
