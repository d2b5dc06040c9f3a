// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QWidget>

class QPropertyAnimation;

namespace tallyleaf {

class SideMenu;

/// The layer that dims the body while the side menu is open. It takes every
/// pointer event, so nothing reaches the editor or the keypad below, and a
/// click on it asks to close the menu.
class DimLayer : public QWidget {
    Q_OBJECT
public:
    explicit DimLayer(QWidget *parent = nullptr);
signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool m_pressed = false;
};

/// The side menu as a drawer over a host widget: the dim layer over the whole
/// host and the menu's panel at its left edge, which slides in when the drawer
/// opens and out when it closes. The drawer follows the host's size: below a
/// width of 560 the panel is compact. A resize places the panel at once.
class MenuDrawer : public QObject {
    Q_OBJECT
public:
    /// Puts the dim layer and the panel over `host`, above its children so far.
    explicit MenuDrawer(QWidget *host);

    bool isOpen() const { return m_open; }
    /// Opens or closes the drawer; the panel slides from wherever it is.
    void setOpen(bool open);

    DimLayer *dimLayer() const { return m_dimLayer; }
    SideMenu *panel() const { return m_panel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layout();

    QWidget *m_host;
    bool m_open = false;
    DimLayer *m_dimLayer = nullptr;
    SideMenu *m_panel = nullptr;
    QPropertyAnimation *m_slide = nullptr;
};

} // namespace tallyleaf
