// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/title_label.h"

namespace tallyleaf {

TitleLabel::TitleLabel(QWidget *parent) : QLabel(parent) { }

void TitleLabel::setFullText(const QString &text)
{
    m_fullText = text;
    setToolTip(QString());
    updateShownText();
}

// A new width can cut the title earlier or leave room for more of it, so the shown text is worked
// out again after the base class has handled the event.
void TitleLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateShownText();
}

void TitleLabel::updateShownText()
{
    // Cuts m_fullText, not the label's current text, so widening the window brings back letters
    // that were cut.
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideRight, qMax(0, contentsRect().width()));
    setText(shown);
    setToolTip(shown == m_fullText ? QString() : m_fullText);
}

} // namespace tallyleaf
