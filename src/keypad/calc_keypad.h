// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>
#include <QWidget>

#include <array>

#include "keypad/key_button.h"
#include "keypad/key_table.h"
#include "keypad/page_indicator.h"

namespace tallyleaf {

class Pager;

/// The calculator keypad below the note card: two pages of 5 x 5 keys that
/// change by a sideways swipe, and a page indicator. A view only: a key press
/// emits keyPressed with the text the key stands for.
class CalcKeypad : public QWidget {
    Q_OBJECT
public:
    static constexpr int PageCount = keys::PageCount;
    static constexpr int RowCount = keys::RowCount;
    static constexpr int ColumnCount = keys::ColumnCount;

    explicit CalcKeypad(QWidget *parent = nullptr);

    /// The page in view (0 or 1).
    int page() const;
    /// The key in `row` and `column` (0 to 4) of page `page`.
    KeyButton *key(int page, int row, int column) const;
    PageIndicator *indicator() const { return m_indicator; }
    /// True for the labels drawn in the secondary colours.
    static bool isSecondary(QStringView label);
    /// What a key with `label` sends: "pi" and "e" send numerals, every other
    /// key its label.
    static QString textForLabel(const QString &label);

    /// Its full height, 326; the least one has every key at
    /// KeyButton::MinimumHeight.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void keyPressed(const QString &text);
    void pageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Pager *m_pages = nullptr;
    PageIndicator *m_indicator = nullptr;
    std::array<KeyButton *, PageCount * RowCount * ColumnCount> m_keys{};
};

} // namespace tallyleaf
