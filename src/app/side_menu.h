// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QGraphicsDropShadowEffect;
class QLabel;
class QPushButton;

namespace tallyleaf {

/// The side menu's panel: heading, six rows and the footer with the file's name.
class SideMenu : public QWidget {
    Q_OBJECT
public:
    enum class Action { New, Open, Save, SaveAs, Help, Quit };

    explicit SideMenu(QWidget *parent = nullptr);

    /// Below an available width of 560 the menu is compact: 220 wide, "TL",
    /// icons only, no footer; otherwise 260 wide.
    static bool isCompactFor(int availableWidth);
    static int widthFor(int availableWidth);

    void setCompact(bool compact);
    bool isCompact() const;
    /// The footer: the file's name, or "Unsaved note" for no file.
    void setFileName(const std::optional<QString> &name);

    QString headingText() const;
    /// The whole footer text, before it is cut to fit.
    QString footerText() const;
    /// The footer as shown: at most two lines, the last one ending in an
    /// ellipsis when the text did not fit.
    QStringList footerLines() const;
    QLabel *footerLabel() const;
    QPushButton *row(Action action) const;

    QSize sizeHint() const override;

signals:
    void actionTriggered(tallyleaf::SideMenu::Action action);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void applyForm();
    void updateFooter();
    /// Casts the shadow only while some of the panel is inside its parent.
    void updateShadow();

    bool m_compact = false;
    QString m_footerText;
    QStringList m_footerLines;
    QLabel *m_heading = nullptr;
    QLabel *m_footer = nullptr;
    std::vector<QPushButton *> m_rows;
    QGraphicsDropShadowEffect *m_shadow = nullptr;
};

} // namespace tallyleaf
