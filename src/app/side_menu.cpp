// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/side_menu.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include <array>
#include <variant>

#include "style/fonts.h"
#include "style/icons.h"
#include "style/theme.h"

namespace tallyleaf {

namespace {

constexpr int CompactBelow = 560;
constexpr int CompactWidth = 220;
constexpr int FullWidth = 260;

constexpr int PanelInset = 12;
constexpr int RowHeight = 44;
// On a short screen the rows give up height, down to what still takes a
// click without care, so that Quit stays in the window.
constexpr int MinimumRowHeight = 24;
constexpr int RowGap = 6;
constexpr int RowRadius = 10;
constexpr int RowPadding = 14;
constexpr int IconPixels = 20;
constexpr int IconGap = 10;
constexpr int FooterLineLimit = 2;

const QColor panelColor = theme::card;
const QColor edgeColor = theme::resultsBorder;
const QColor footerColor = theme::resultText;
const QColor rowColor = theme::paleBlue;
const QColor rowHoverColor = theme::menuRowHover;
const QColor rowPressedColor = theme::menuRowPressed;
const QColor rowContentColor = theme::darkBlue;

struct Entry {
    SideMenu::Action action;
    const char *label;
    std::variant<char16_t, icons::Outline> look;
};

constexpr std::array<Entry, 6> entries{{
    {SideMenu::Action::New, "New", icons::Outline::NoteAdd},
    {SideMenu::Action::Open, "Open", icons::FolderOpen},
    {SideMenu::Action::Save, "Save", icons::Outline::Save},
    {SideMenu::Action::SaveAs, "Save as", icons::Outline::SaveAs},
    {SideMenu::Action::Help, "Help", icons::HelpOutline},
    {SideMenu::Action::Quit, "Quit", icons::ExitToApp},
}};

/// One row of the menu: a full-width tonal button, icon and label at the left,
/// or the icon alone in the middle when the label is empty.
class MenuRow : public QPushButton {
public:
    MenuRow(const QString &label, std::variant<char16_t, icons::Outline> look, QWidget *parent)
        : QPushButton(parent), m_label(label),
          m_icon(std::visit([](auto shape) { return icons::icon(shape, rowContentColor); }, look))
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
        setAccessibleName(label);
        setIcon(m_icon);
        setIconSize(QSize(IconPixels, IconPixels));
        setCompact(false);
    }

    void setCompact(bool compact)
    {
        setText(compact ? QString() : m_label);
        setToolTip(compact ? m_label : QString());
        update();
    }

    QSize sizeHint() const override { return {IconPixels + 2 * RowPadding, RowHeight}; }
    QSize minimumSizeHint() const override { return {sizeHint().width(), MinimumRowHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QColor fill = isDown() ? rowPressedColor : underMouse() ? rowHoverColor : rowColor;
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), RowRadius, RowRadius);

        const int iconTop = (height() - IconPixels) / 2;
        if (text().isEmpty()) {
            m_icon.paint(&painter, QRect((width() - IconPixels) / 2, iconTop, IconPixels, IconPixels));
            return;
        }
        m_icon.paint(&painter, QRect(RowPadding, iconTop, IconPixels, IconPixels));
        const int textLeft = RowPadding + IconPixels + IconGap;
        const QRect textRect(textLeft, 0, width() - textLeft - RowPadding, height());
        painter.setPen(rowContentColor);
        painter.setFont(font());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
    }

private:
    QString m_label;
    QIcon m_icon;
};

/// Lays `text` out in lines of at most `width` pixels, breaking between words
/// where it can and anywhere else where it must, and cuts it to `maxLines`
/// lines, the last one ending in an ellipsis when text is left over.
QStringList wrapAndElide(const QString &text, const QFont &font, int width, int maxLines)
{
    if (text.isEmpty() || width <= 0)
        return {text};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last line we show gets the whole rest of the text.
            const QString rest = text.mid(line.textStart());
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

SideMenu::SideMenu(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(PanelInset, 16, PanelInset + 1, 14);
    column->setSpacing(RowGap);

    m_heading = new QLabel(this);
    // Bold drawn from the medium face, the heaviest one the program has.
    QFont headingFont = fonts::medium(font());
    headingFont.setPixelSize(18);
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    QPalette headingPalette = m_heading->palette();
    headingPalette.setColor(QPalette::WindowText, theme::darkBlue);
    m_heading->setPalette(headingPalette);
    m_heading->setContentsMargins(RowPadding - 2, 0, 0, 10);
    column->addWidget(m_heading);

    QFont rowFont = fonts::medium(font());
    rowFont.setPixelSize(14);
    for (const Entry &entry : entries) {
        auto *row = new MenuRow(QString::fromLatin1(entry.label), entry.look, this);
        row->setFont(rowFont);
        connect(row, &QPushButton::clicked, this, [this, action = entry.action] { emit actionTriggered(action); });
        m_rows.push_back(row);
        column->addWidget(row);
    }

    column->addStretch(1);

    m_footer = new QLabel(this);
    QFont footerFont = font();
    footerFont.setPixelSize(12);
    m_footer->setFont(footerFont);
    QPalette footerPalette = m_footer->palette();
    footerPalette.setColor(QPalette::WindowText, footerColor);
    m_footer->setPalette(footerPalette);
    m_footer->setContentsMargins(RowPadding - 2, 0, RowPadding - 2, 0);
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setWordWrap(false);
    m_footer->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_footer);

    // The raised surface: a soft shadow cast onto the editor to the right of
    // the panel. It is drawn outside the panel's own rectangle, so the panel
    // keeps its width.
    m_shadow = new QGraphicsDropShadowEffect(this);
    m_shadow->setBlurRadius(24);
    m_shadow->setOffset(3, 0);
    m_shadow->setColor(theme::menuShadow);
    setGraphicsEffect(m_shadow);

    applyForm();
    setFileName(std::nullopt);
}

bool SideMenu::isCompactFor(int availableWidth)
{
    return availableWidth < CompactBelow;
}

int SideMenu::widthFor(int availableWidth)
{
    return isCompactFor(availableWidth) ? CompactWidth : FullWidth;
}

void SideMenu::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    applyForm();
}

bool SideMenu::isCompact() const
{
    return m_compact;
}

void SideMenu::setFileName(const std::optional<QString> &name)
{
    m_footerText = name ? *name : QStringLiteral("Unsaved note");
    updateFooter();
}

QString SideMenu::headingText() const
{
    return m_heading->text();
}

QString SideMenu::footerText() const
{
    return m_footerText;
}

QStringList SideMenu::footerLines() const
{
    return m_footerLines;
}

QLabel *SideMenu::footerLabel() const
{
    return m_footer;
}

QPushButton *SideMenu::row(Action action) const
{
    return m_rows.at(static_cast<std::size_t>(action));
}

QSize SideMenu::sizeHint() const
{
    return {m_compact ? CompactWidth : FullWidth, QWidget::sizeHint().height()};
}

void SideMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), panelColor);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), edgeColor);
}

void SideMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateFooter();
    // A narrower panel parked where the wider one was parked lies wholly
    // outside too.
    updateShadow();
}

void SideMenu::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    updateShadow();
}

void SideMenu::updateShadow()
{
    // Parked outside the left edge, the panel would still cast its shadow
    // onto the body's edge.
    m_shadow->setEnabled(x() + width() > 0);
}

void SideMenu::applyForm()
{
    m_heading->setText(m_compact ? QStringLiteral("TL") : QStringLiteral("Tallyleaf"));
    m_heading->setAlignment(m_compact ? Qt::AlignHCenter : Qt::AlignLeft);
    m_heading->setContentsMargins(m_compact ? 0 : RowPadding - 2, 0, 0, 10);
    for (QPushButton *row : m_rows)
        static_cast<MenuRow *>(row)->setCompact(m_compact);
    m_footer->setVisible(!m_compact);
    updateGeometry();
}

void SideMenu::updateFooter()
{
    const QMargins margins = m_footer->contentsMargins();
    const int available = width() - 2 * PanelInset - 1 - margins.left() - margins.right();
    m_footerLines = wrapAndElide(m_footerText, m_footer->font(), available, FooterLineLimit);
    m_footer->setText(m_footerLines.join(QLatin1Char('\n')));
}

} // namespace tallyleaf
