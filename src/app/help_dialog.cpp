// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/help_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "style/fonts.h"
#include "style/theme.h"

namespace tallyleaf {

namespace {

const QColor dialogColor = theme::card;
const QColor dialogEdge = theme::resultsBorder;

// Changes one role in a copy of the widget's palette and sets that back, so its other colours stay
// as they were.
void setTextColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

} // namespace

HelpDialog::HelpDialog(QWidget *parent) : QDialog(parent, Qt::Popup)
{
    // Set before the heading is made, which takes its text from windowTitle().
    setWindowTitle(QStringLiteral("Help"));
    // The press that closes the dialog from outside must not also reach the
    // widget it landed on.
    setAttribute(Qt::WA_NoMouseReplay);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 16, 12);
    column->setSpacing(14);

    m_heading = new QLabel(windowTitle(), this);
    QFont headingFont = fonts::medium(font());
    headingFont.setPixelSize(20);
    m_heading->setFont(headingFont);
    setTextColor(m_heading, QPalette::WindowText, theme::onSurface);
    column->addWidget(m_heading);

    m_body = new QLabel(helpText(), this);
    m_body->setTextFormat(Qt::PlainText);
    QFont bodyFont = font();
    bodyFont.setPixelSize(14);
    m_body->setFont(bodyFont);
    setTextColor(m_body, QPalette::WindowText, theme::onSurface);
    // With the column's right margin of 16 this makes 24, the same as on the left, while the
    // button row may reach 8 pixels further right.
    m_body->setContentsMargins(0, 0, 8, 0);
    column->addWidget(m_body);

    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setFlat(true);
    // Enter presses the default button, so it closes the dialog too.
    m_close->setDefault(true);
    m_close->setCursor(Qt::PointingHandCursor);
    QFont buttonFont = fonts::medium(font());
    buttonFont.setPixelSize(14);
    m_close->setFont(buttonFont);
    m_close->setStyleSheet(theme::sheets::textButton());
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    // Made without a parent: addLayout() below hands it to the column. The stretch takes the spare
    // width and pushes the button to the right.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    column->addLayout(buttons);
}

// The null string in the list becomes an empty line between the key chords and the hint about the
// menu.
QString HelpDialog::helpText()
{
    return QStringList{
        QStringLiteral("Ctrl/Cmd + Enter: Evaluate current line"),
        QStringLiteral("Esc: Clear current line"),
        QStringLiteral("Alt + Left/Right: Move cursor by word"),
        QString(),
        QStringLiteral("Use the side menu for New/Open/Save operations."),
    }.join(QLatin1Char('\n'));
}

void HelpDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), dialogColor);
    painter.setPen(dialogEdge);
    // A one-pixel outline covers one pixel more than the rectangle's width and height. For a
    // dialog 300 wide, the rectangle of 299 ends on column 299, the last one; unadjusted, the
    // right and bottom edges would be cut off.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace tallyleaf
