// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <vector>

class QVariantAnimation;

namespace tallyleaf {

/// The dots below the keypad's pages. The marked dot is wider and in the
/// accent colour; when the marked page changes, width and colour move to the
/// new dot over a short animation. The dots take no input.
class PageIndicator : public QWidget {
    Q_OBJECT
public:
    explicit PageIndicator(int count, QWidget *parent = nullptr);

    /// Marks dot `index`, animating from the dots as they are drawn now.
    void setCurrent(int index);
    int current() const { return m_current; }

    /// Where dot `index` is drawn at this moment, in this widget's coordinates.
    QRectF dotRect(int index) const;
    /// The colour of dot `index` at this moment.
    QColor dotColor(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal markAmount(int index) const;

    int m_count;
    int m_current = 0;
    // How much each dot is marked (0 to 1) when the running animation began,
    // and the animation's progress from there to the current dot.
    std::vector<qreal> m_markFrom;
    qreal m_progress = 1.0;
    QVariantAnimation *m_animation = nullptr;
};

} // namespace tallyleaf
