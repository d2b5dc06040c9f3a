// SPDX-License-Identifier: GPL-3.0-or-later
#include "keypad/calc_keypad.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "keypad/pager.h"
#include "style/theme.h"

namespace tallyleaf {

namespace {

// Panel geometry, in logical pixels.
constexpr int PanelHeight = 326;
constexpr int PanelSide = 10;
constexpr int PanelTop = 8;
constexpr int PanelBottom = 12;
constexpr int PagesHeight = 294;
constexpr int IndicatorGap = 4;
constexpr int KeyMargin = 4; // around every key, on all four sides
constexpr int RowHeight = KeyButton::Height + 2 * KeyMargin;
// What the pages hold below their last row.
constexpr int PagesSpare = PagesHeight - CalcKeypad::RowCount * RowHeight;
// On a short screen the rows give up height, down to keys of the least
// height; nothing else in the panel does.
constexpr int MinimumPagesHeight = CalcKeypad::RowCount * (KeyButton::MinimumHeight + 2 * KeyMargin) + PagesSpare;
constexpr int MinimumPanelHeight = PanelHeight - PagesHeight + MinimumPagesHeight;

constexpr int keyIndex(int page, int row, int column)
{
    return (page * CalcKeypad::RowCount + row) * CalcKeypad::ColumnCount + column;
}

// One page of keys, laid out in five rows of five equal keys.
class KeyPage final : public QWidget {
public:
    explicit KeyPage(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

    void setKey(int row, int column, KeyButton *key) { m_keys[row * CalcKeypad::ColumnCount + column] = key; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Column edges are rounded from exact fifths of the width, so the keys
        // differ by at most one pixel and the gaps stay even. Rows are as
        // high as the page has room for, at most their full height.
        const qreal cell = qreal(width()) / CalcKeypad::ColumnCount;
        const int rowHeight = std::clamp((height() - PagesSpare) / CalcKeypad::RowCount,
                                         KeyButton::MinimumHeight + 2 * KeyMargin, RowHeight);
        for (int row = 0; row < CalcKeypad::RowCount; ++row) {
            for (int column = 0; column < CalcKeypad::ColumnCount; ++column) {
                const int left = int(std::lround(column * cell)) + KeyMargin;
                const int right = int(std::lround((column + 1) * cell)) - KeyMargin;
                m_keys[row * CalcKeypad::ColumnCount + column]->setGeometry(
                    left, row * rowHeight + KeyMargin, std::max(0, right - left), rowHeight - 2 * KeyMargin);
            }
        }
    }

private:
    std::array<KeyButton *, CalcKeypad::RowCount * CalcKeypad::ColumnCount> m_keys{};
};

} // namespace

CalcKeypad::CalcKeypad(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Its full height wherever the window has room; less only when the note
    // above is down to its least height already.
    setMinimumHeight(MinimumPanelHeight);
    setMaximumHeight(PanelHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    m_indicator = new PageIndicator(PageCount, this);
    m_pages = new Pager(this);
    connect(m_pages, &Pager::pageChanged, this, [this](int page) {
        m_indicator->setCurrent(page);
        emit pageChanged(page);
    });

    for (int p = 0; p < PageCount; ++p) {
        auto *keys = new KeyPage(m_pages);
        for (int row = 0; row < RowCount; ++row) {
            for (int column = 0; column < ColumnCount; ++column) {
                const keys::Key &entry = keys::Table[std::size_t(p)][std::size_t(row)][std::size_t(column)];
                const QString label = entry.label.toString();
                auto *key = new KeyButton(label, entry.role, keys);
                connect(key, &QAbstractButton::clicked, this, [this, label] { emit keyPressed(textForLabel(label)); });
                m_pages->watch(key);
                keys->setKey(row, column, key);
                m_keys[std::size_t(keyIndex(p, row, column))] = key;
            }
        }
        m_pages->addPage(keys);
    }
    m_pages->setMinimumHeight(MinimumPagesHeight);
    m_pages->setMaximumHeight(PagesHeight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(PanelSide, PanelTop, PanelSide, PanelBottom);
    column->setSpacing(0);
    column->addWidget(m_pages, 1);
    column->addSpacing(IndicatorGap);
    column->addWidget(m_indicator, 0, Qt::AlignHCenter);
}

int CalcKeypad::page() const
{
    return m_pages->page();
}

KeyButton *CalcKeypad::key(int page, int row, int column) const
{
    if (page < 0 || page >= PageCount || row < 0 || row >= RowCount || column < 0 || column >= ColumnCount)
        return nullptr;
    return m_keys[std::size_t(keyIndex(page, row, column))];
}

bool CalcKeypad::isSecondary(QStringView label)
{
    return keys::roleOf(label) == keys::Role::Secondary;
}

QString CalcKeypad::textForLabel(const QString &label)
{
    if (label == keys::Pi)
        return QStringLiteral("3.1415926535");
    if (label == keys::E)
        return QStringLiteral("2.7182818284");
    return label;
}

QSize CalcKeypad::sizeHint() const
{
    return {420, PanelHeight};
}

QSize CalcKeypad::minimumSizeHint() const
{
    return {0, MinimumPanelHeight};
}

void CalcKeypad::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::screenBackground);
}

} // namespace tallyleaf
