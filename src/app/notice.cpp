#include "app/notice.h"

#include <QEvent>
#include <QTimer>

#include "style/theme.h"

namespace tallyleaf {

namespace {

constexpr int ShownMillis = 4000;
// Space kept between the notice and the parent's bottom and side edges.
constexpr int BottomGap = 16;
constexpr int SideGap = 16;
constexpr int MinimumWidth = 120;

} // namespace

Notice::Notice(QWidget *parent) : QLabel(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("notice"));
    setStyleSheet(theme::sheets::notice());
    hide();
    m_timer->setSingleShot(true);
    m_timer->setInterval(ShownMillis);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    parent->installEventFilter(this);
}

void Notice::showText(const QString &text)
{
    setText(text);
    adjustSize();
    setMaximumWidth(qMax(MinimumWidth, parentWidget()->width() - 2 * SideGap));
    adjustSize();
    place();
    raise();
    show();
    m_timer->start();
}

bool Notice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}

void Notice::place()
{
    const QWidget *host = parentWidget();
    move((host->width() - width()) / 2, host->height() - height() - BottomGap);
}

} // namespace tallyleaf
