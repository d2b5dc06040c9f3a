// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menu_drawer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include "app/side_menu.h"
#include "style/theme.h"

namespace tallyleaf {

namespace {

// Lays a menu panel over a host widget and slides it in and out, with a dimming layer between the
// two. setOpen() and the host's resize and show events all end in layout(), which sizes both
// overlays, then places the panel at its target or animates it there. Both paths read m_open, so
// those events keep the drawer in the state last set.
constexpr int SlideMillis = 220;

} // namespace

DimLayer::DimLayer(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setCursor(Qt::ArrowCursor);
}

void DimLayer::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), theme::dimLayer);
}

void DimLayer::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void DimLayer::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // The release comes here even when the pointer has left the layer, so dragging off before
    // letting go cancels the click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit clicked();
}

void DimLayer::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click comes here and leaves m_pressed false, so its release
    // does not emit clicked() again.
    event->accept();
}

void DimLayer::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void DimLayer::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void DimLayer::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}

MenuDrawer::MenuDrawer(QWidget *host)
    : QObject(host)
    , m_host(host)
    , m_dimLayer(new DimLayer(host))
    , m_panel(new SideMenu(host))
    , m_slide(new QPropertyAnimation(m_panel, "pos", this))
{
    m_dimLayer->hide();
    m_slide->setDuration(SlideMillis);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    host->installEventFilter(this);
}

void MenuDrawer::setOpen(bool open)
{
    m_open = open;
    layout();
}

bool MenuDrawer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        // A change of size lays the menu out again in place, without a slide.
        m_slide->stop();
        const int panelWidth = SideMenu::widthFor(m_host->width());
        // With the panel already at its target, layout() has nothing to slide. On a host 500 wide,
        // a closed panel goes to x = -220.
        m_panel->move(m_open ? 0 : -panelWidth, 0);
        layout();
    }
    return QObject::eventFilter(watched, event);
}

void MenuDrawer::layout()
{
    const int available = m_host->width();
    const int panelWidth = SideMenu::widthFor(available);
    m_panel->setCompact(SideMenu::isCompactFor(available));
    m_panel->setFixedSize(panelWidth, m_host->height());
    m_dimLayer->setGeometry(m_host->rect());
    m_dimLayer->setVisible(m_open);
    // The panel is raised last so that it ends up above the dim layer.
    m_dimLayer->raise();
    m_panel->raise();

    const QPoint target(m_open ? 0 : -panelWidth, 0);
    const bool sliding = m_slide->state() == QAbstractAnimation::Running;
    // A slide already heading there runs on; restarting it would begin another full 220 ms.
    if (sliding && m_slide->endValue().toPoint() == target)
        return;
    m_slide->stop();
    if (!m_host->isVisible() || m_panel->pos() == target) {
        m_panel->move(target);
        return;
    }
    // A new slide starts from wherever the panel is now.
    m_slide->setStartValue(m_panel->pos());
    m_slide->setEndValue(target);
    m_slide->start();
}

} // namespace tallyleaf
