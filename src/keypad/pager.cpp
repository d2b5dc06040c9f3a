// SPDX-License-Identifier: GPL-3.0-or-later
#include "keypad/pager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tallyleaf {

namespace {

// A swipe faster than this (pixels per second) at release goes on to the next
// page in its direction; a slower one settles on the nearest page.
constexpr qreal FlingVelocity = 300;
// The velocity at release is taken over the pointer's last moves within this
// span; a pointer that rested longer than the pause before release has stopped
// and does not fling.
constexpr qint64 VelocityWindowMs = 100;
constexpr qint64 StoppedAfterMs = 40;
constexpr int SettleMaxMs = 300;
constexpr int SettleMinMs = 120;
constexpr int WheelNotch = 120;

} // namespace

Pager::Pager(QWidget *parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::NoFocus);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Only a running animation moves the pages: changing the start and end of
    // a stopped one reports values too.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_animation->state() == QAbstractAnimation::Running)
            setPosition(value.toReal());
    });
    connect(m_animation, &QAbstractAnimation::finished, this, [this] { setPosition(m_animationTarget); });
}

void Pager::addPage(QWidget *page)
{
    m_pages.push_back(page);
    layoutPages();
}

void Pager::watch(QWidget *child)
{
    child->installEventFilter(this);
}

bool Pager::eventFilter(QObject *watched, QEvent *event)
{
    auto *child = qobject_cast<QWidget *>(watched);
    if (!child)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return pointerPress(static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        return pointerMove(static_cast<QMouseEvent *>(event), child);
    case QEvent::MouseButtonRelease:
        return pointerRelease(static_cast<QMouseEvent *>(event));
    default:
        return false;
    }
}

void Pager::mousePressEvent(QMouseEvent *event)
{
    pointerPress(event);
    event->setAccepted(event->button() == Qt::LeftButton);
}

void Pager::mouseMoveEvent(QMouseEvent *event)
{
    event->setAccepted(pointerMove(event, nullptr));
}

void Pager::mouseReleaseEvent(QMouseEvent *event)
{
    pointerRelease(event);
    event->setAccepted(event->button() == Qt::LeftButton);
}

bool Pager::pointerPress(const QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag != Drag::Idle)
        return false;
    m_dragOriginX = event->globalPosition().x();
    m_dragOriginPosition = m_position;
    m_samples.assign(1, {qint64(event->timestamp()), m_dragOriginX});
    if (m_animation->state() == QAbstractAnimation::Running) {
        if (std::abs(m_animationTarget - m_position) * width() < QApplication::startDragDistance()) {
            // The pages are all but in place: finish the move and let the
            // press reach the key.
            m_animation->stop();
            setPosition(m_animationTarget);
            m_drag = Drag::Pending;
            return false;
        }
        // A press while the pages are still moving catches them, as a finger
        // would, and does not press the key below.
        m_animation->stop();
        m_dragOriginPosition = m_position;
        m_drag = Drag::Active;
        return true;
    }
    m_drag = Drag::Pending;
    return false;
}

bool Pager::pointerMove(const QMouseEvent *event, QWidget *child)
{
    if (m_drag == Drag::Idle)
        return false;
    if (!(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere; settle where the pages are.
        const bool wasActive = m_drag == Drag::Active;
        m_drag = Drag::Idle;
        animateTo(int(std::floor(m_position + 0.5)));
        return wasActive;
    }
    const qreal x = event->globalPosition().x();
    if (m_drag == Drag::Pending) {
        if (std::abs(x - m_dragOriginX) < QApplication::startDragDistance())
            return false;
        // From here on the pointer moves the pages: the button it began on is
        // no longer pressed and will not be clicked by the release.
        m_drag = Drag::Active;
        if (auto *button = qobject_cast<QAbstractButton *>(child))
            button->setDown(false);
    }
    dragTo(x, qint64(event->timestamp()));
    return true;
}

bool Pager::pointerRelease(const QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag == Drag::Idle)
        return false;
    const bool wasActive = m_drag == Drag::Active;
    m_drag = Drag::Idle;
    if (!wasActive)
        return false;
    settle(qint64(event->timestamp()));
    return true;
}

void Pager::dragTo(qreal x, qint64 time)
{
    m_samples.push_back({time, x});
    if (m_samples.size() > 32)
        m_samples.erase(m_samples.begin(), m_samples.end() - 16);
    if (width() > 0)
        setPosition(m_dragOriginPosition - (x - m_dragOriginX) / width());
}

qreal Pager::velocity(qint64 now) const
{
    // Pixels per second over the last moves before `now`; negative when the
    // pointer moves to the left.
    if (m_samples.empty() || now - m_samples.back().time > StoppedAfterMs)
        return 0;
    const Sample &last = m_samples.back();
    auto first = std::find_if(m_samples.begin(), m_samples.end(),
                              [&last](const Sample &s) { return last.time - s.time <= VelocityWindowMs; });
    const qint64 span = last.time - first->time;
    if (span <= 0)
        return 0;
    return (last.x - first->x) * 1000.0 / qreal(span);
}

void Pager::settle(qint64 releaseTime)
{
    const qreal speed = velocity(releaseTime);
    int target = int(std::floor(m_position + 0.5));
    if (speed <= -FlingVelocity)
        target = int(std::floor(m_position)) + 1;
    else if (speed >= FlingVelocity)
        target = int(std::ceil(m_position)) - 1;
    m_samples.clear();
    animateTo(target);
}

void Pager::animateTo(int page)
{
    page = std::clamp(page, 0, lastPage());
    m_animation->stop();
    const qreal distance = std::abs(page - m_position);
    if (distance == 0)
        return;
    m_animationTarget = page;
    m_animation->setDuration(std::clamp(int(SettleMaxMs * distance), SettleMinMs, SettleMaxMs));
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(qreal(page));
    m_animation->start();
}

void Pager::beginTrackpad(qint64 time)
{
    m_animation->stop();
    m_trackpadActive = true;
    m_trackpadX = 0;
    m_dragOriginX = 0;
    m_dragOriginPosition = m_position;
    m_samples.assign(1, {time, 0});
}

int Pager::targetPage() const
{
    if (m_animation->state() == QAbstractAnimation::Running)
        return m_animationTarget;
    return int(std::floor(m_position + 0.5));
}

void Pager::wheelEvent(QWheelEvent *event)
{
    // A trackpad moves the pages by its sideways scrolling, or by its
    // vertical scrolling with Shift held.
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const auto sideways = [shift](QPointF delta) { return delta.x() != 0 || !shift ? delta.x() : delta.y(); };
    const qreal angle = sideways(event->angleDelta());

    if (m_drag != Drag::Idle) {
        event->accept();
        return;
    }

    switch (event->phase()) {
    case Qt::ScrollBegin:
        // A trackpad gesture: the pages follow the fingers and settle when
        // they lift.
        beginTrackpad(qint64(event->timestamp()));
        event->accept();
        return;
    case Qt::ScrollUpdate: {
        const qreal pixels = event->pixelDelta().isNull() ? angle / 2 : sideways(event->pixelDelta());
        if (pixels == 0) {
            event->ignore();
            return;
        }
        if (!m_trackpadActive)
            beginTrackpad(qint64(event->timestamp()));
        m_trackpadX += pixels;
        dragTo(m_trackpadX, qint64(event->timestamp()));
        event->accept();
        return;
    }
    case Qt::ScrollEnd:
        if (m_trackpadActive) {
            m_trackpadActive = false;
            settle(qint64(event->timestamp()));
        }
        event->accept();
        return;
    case Qt::ScrollMomentum:
        // The pages have already settled at the end of the gesture.
        event->accept();
        return;
    case Qt::NoScrollPhase:
        break;
    }

    // A wheel without phases turns the page once per notch; smaller steps,
    // as from high-resolution wheels, add up to a notch. A mouse with only a
    // vertical wheel turns the pages with it too: down for the next page.
    const QPoint notches = event->angleDelta();
    const int delta = notches.x() != 0 ? notches.x() : notches.y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    if ((delta < 0) != (m_wheelAccumulated < 0))
        m_wheelAccumulated = 0;
    m_wheelAccumulated += delta;
    if (std::abs(m_wheelAccumulated) >= WheelNotch) {
        const int step = m_wheelAccumulated < 0 ? 1 : -1;
        m_wheelAccumulated = 0;
        animateTo(targetPage() + step);
    }
    event->accept();
}

void Pager::resizeEvent(QResizeEvent *)
{
    layoutPages();
}

void Pager::hideEvent(QHideEvent *)
{
    // A hidden keypad shows a whole page when it comes back.
    const int page = targetPage();
    m_animation->stop();
    m_drag = Drag::Idle;
    m_trackpadActive = false;
    setPosition(page);
}

void Pager::setPosition(qreal position)
{
    m_position = std::clamp(position, 0.0, qreal(lastPage()));
    layoutPages();
    const int page = int(std::floor(m_position + 0.5));
    if (page != m_page) {
        m_page = page;
        emit pageChanged(page);
    }
}

void Pager::layoutPages()
{
    const int w = width();
    const int firstX = int(std::floor(-m_position * w + 0.5));
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setGeometry(firstX + int(i) * w, 0, w, height());
}

} // namespace tallyleaf
