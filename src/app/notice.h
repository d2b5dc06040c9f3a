// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

class QTimer;

namespace tallyleaf {

/// A short message at the bottom of its parent, centred, for four seconds.
/// A message wider than the parent wraps onto several lines, at spaces where
/// it can and anywhere else where it must (a long path has no spaces), so it
/// always shows whole. It keeps its place when the parent is resized.
class Notice : public QLabel {
    Q_OBJECT
public:
    explicit Notice(QWidget *parent);

    /// Shows `text`, replacing any message still shown, and starts the four
    /// seconds again.
    void showText(const QString &text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    /// The size of the text laid out in lines of at most `width` pixels.
    QSize textSize(int width) const;
    /// The room the frame and padding take around the text.
    QSize frameRoom() const;
    /// Sizes the message for the parent's width and puts it in its place.
    void fit();

    QTimer *m_timer = nullptr;
};

} // namespace tallyleaf
