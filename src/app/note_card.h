// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QPixmap>
#include <QWidget>

namespace tallyleaf {

/// The white card that holds the gutter, the editor and the results column,
/// with its soft shadow painted in the margin around it.
class NoteCard : public QWidget {
public:
    static constexpr QMargins Margin {12, 12, 12, 8};
    static constexpr int Radius = 14;

    explicit NoteCard(QWidget *parent = nullptr);

    /// The card itself, inside the margin that holds its shadow.
    QRect cardRect() const { return rect().marginsRemoved(Margin); }

    /// No taller than its least height: the card takes the height that is
    /// left, and gives it up before the keypad below gives up any.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap renderCard(qreal ratio) const;

    QPixmap m_cache;
};

} // namespace tallyleaf
