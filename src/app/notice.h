#pragma once

#include <QLabel>

class QTimer;

namespace tallyleaf {

/// A short message at the bottom of its parent, centred, for four seconds.
/// It keeps its place when the parent is resized.
class Notice : public QLabel {
    Q_OBJECT
public:
    explicit Notice(QWidget *parent);

    /// Shows `text`, replacing any message still shown, and starts the four
    /// seconds again.
    void showText(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QTimer *m_timer = nullptr;
};

} // namespace tallyleaf
