// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <vector>

class QVariantAnimation;

namespace tallyleaf {

/// Pages side by side, one in view, moved sideways by a pointer drag, a
/// mouse wheel (horizontal or vertical) or a sideways trackpad swipe, and settled
/// on whole pages: a quick swipe goes on to the next page, a slow one settles
/// on the nearest. A press on a moving view catches it.
class Pager : public QWidget {
    Q_OBJECT
public:
    explicit Pager(QWidget *parent = nullptr);

    /// Adds `page` after the others; the pager lays it out at its own size.
    void addPage(QWidget *page);
    /// Lets drags that begin on `child`, a widget on one of the pages, move
    /// the pages. A button under a drag is released without a click.
    void watch(QWidget *child);
    /// The page nearest to the view.
    int page() const { return m_page; }

signals:
    void pageChanged(int page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    enum class Drag { Idle, Pending, Active };
    struct Sample {
        qint64 time;
        qreal x;
    };

    // Each returns true when it used the event, so that a key does not see it.
    bool pointerPress(const QMouseEvent *event);
    bool pointerMove(const QMouseEvent *event, QWidget *child);
    bool pointerRelease(const QMouseEvent *event);

    void dragTo(qreal x, qint64 time);
    void settle(qint64 releaseTime);
    qreal velocity(qint64 now) const;
    void animateTo(int page);
    void beginTrackpad(qint64 time);
    int lastPage() const { return int(m_pages.size()) - 1; }
    int targetPage() const;
    void setPosition(qreal position);
    void layoutPages();

    std::vector<QWidget *> m_pages;
    // The view's place in pages: 0 shows the first page, 1 the second, and
    // values in between a part of each. Kept in pages rather than pixels, so a
    // change of width keeps the same page in view.
    qreal m_position = 0;
    int m_page = 0;

    Drag m_drag = Drag::Idle;
    qreal m_dragOriginX = 0;
    qreal m_dragOriginPosition = 0;
    std::vector<Sample> m_samples;

    qreal m_trackpadX = 0;
    bool m_trackpadActive = false;
    int m_wheelAccumulated = 0;

    QVariantAnimation *m_animation = nullptr;
    int m_animationTarget = 0;
};

} // namespace tallyleaf
