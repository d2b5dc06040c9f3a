// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tallyleaf {

/// The help dialog: the key chords and where the file commands live.
///
/// It is a pop-up window, so a press anywhere outside it closes it (and goes
/// no further), as does "Close" or Esc; exec() returns however it was closed.
/// Being frameless, it shows its title "Help" as its own heading.
class HelpDialog : public QDialog {
    Q_OBJECT
public:
    explicit HelpDialog(QWidget *parent = nullptr);
    static QString helpText();

    QLabel *headingLabel() const { return m_heading; }
    QLabel *bodyLabel() const { return m_body; }
    QPushButton *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_heading = nullptr;
    QLabel *m_body = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace tallyleaf
