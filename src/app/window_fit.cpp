// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_fit.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace tallyleaf {

namespace {

// How long after showing the window a late frame still refits it; after that
// the geometry is the user's.
constexpr int FrameWaitMillis = 3000;

// Along one axis: the start of the inside of a window of outer length `outer`
// centred in [start, start + length), or at its start when it does not fit.
int centred(int start, int length, int outer, int frameBefore)
{
    return start + std::max(0, (length - outer) / 2) + frameBefore;
}

QMargins frameOf(const QWidget &window)
{
    const QRect inside = window.geometry();
    const QRect outside = window.frameGeometry();
    return {inside.left() - outside.left(), inside.top() - outside.top(), outside.right() - inside.right(),
            outside.bottom() - inside.bottom()};
}

void fit(QWidget &window, QSize preferred)
{
    const QScreen *screen = window.screen();
    if (!screen)
        return;
    window.setGeometry(
        initialGeometry(screen->availableGeometry(), frameOf(window), preferred, window.minimumSizeHint()));
}

// Fits the window again the first time its frame is known.
class FrameWatcher final : public QObject {
public:
    FrameWatcher(QWidget &window, QSize preferred) : QObject(&window), m_window(&window), m_preferred(preferred)
    {
        window.installEventFilter(this);
        QTimer::singleShot(FrameWaitMillis, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The frame shows up with no event of its own (often first seen at
        // the first paint), so every event of the shown window looks for it.
        if (watched == m_window && m_window->isVisible() && !frameOf(*m_window).isNull()) {
            m_window->removeEventFilter(this);
            // After this event is handled, so the frame's move settles first.
            QTimer::singleShot(0, m_window, [window = m_window, preferred = m_preferred] {
                if (window)
                    fit(*window, preferred);
            });
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_window;
    QSize m_preferred;
};

} // namespace

QRect initialGeometry(const QRect &available, const QMargins &frame, QSize preferred, QSize minimum)
{
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    const QSize size = preferred.boundedTo(room).expandedTo(minimum);
    const int outerWidth = size.width() + frame.left() + frame.right();
    const int outerHeight = size.height() + frame.top() + frame.bottom();
    return {centred(available.x(), available.width(), outerWidth, frame.left()),
            centred(available.y(), available.height(), outerHeight, frame.top()), size.width(), size.height()};
}

void placeOnScreen(QWidget &window, QSize preferred)
{
    fit(window, preferred);
    new FrameWatcher(window, preferred);
}

} // namespace tallyleaf
