#pragma once

#include <QColor>
#include <QPushButton>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <array>
#include <vector>

class QVariantAnimation;

namespace tallyleaf {

class PagedArea;

/// One key of the keypad. Paints itself by role (primary "=", secondary
/// operators and commands, plain digits) and never takes keyboard focus, so
/// the editor keeps its caret while the keypad is used.
class KeyButton : public QPushButton {
    Q_OBJECT
public:
    explicit KeyButton(const QString &label, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    bool isPrimary() const { return m_isPrimary; }
    bool isSecondary() const { return m_isSecondary; }

    QColor backgroundColor() const;
    QColor labelColor() const;
    /// The pixel size at which the label is drawn: 20, or less when the label
    /// at 20 would not fit the key's width. Never more than 20.
    qreal labelPixelSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_label;
    bool m_isPrimary = false;
    bool m_isSecondary = false;
};

/// The dots below the keypad's pages. The marked dot is wider and in the
/// accent colour; when the marked page changes, width and colour move to the
/// new dot over a short animation. The dots take no input.
class PageIndicator : public QWidget {
    Q_OBJECT
public:
    explicit PageIndicator(int count, QWidget *parent = nullptr);

    /// Marks dot `index`, animating from the dots as they are drawn now.
    void setCurrent(int index);
    int current() const { return m_current; }

    /// Where dot `index` is drawn at this moment, in this widget's coordinates.
    QRectF dotRect(int index) const;
    /// The colour of dot `index` at this moment.
    QColor dotColor(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal markAmount(int index) const;

    int m_count;
    int m_current = 0;
    // How much each dot is marked (0 to 1) when the running animation began,
    // and the animation's progress from there to the current dot.
    std::vector<qreal> m_markFrom;
    qreal m_progress = 1.0;
    QVariantAnimation *m_animation = nullptr;
};

/// The calculator keypad below the note card: two pages of 5 x 5 keys that
/// change by a sideways swipe, and a page indicator. A view only: a key press
/// emits keyPressed with the text the key stands for.
class CalcKeypad : public QWidget {
    Q_OBJECT
public:
    static constexpr int PageCount = 2;
    static constexpr int RowCount = 5;
    static constexpr int ColumnCount = 5;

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

    QSize sizeHint() const override;

signals:
    void keyPressed(const QString &text);
    void pageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PagedArea *m_pages = nullptr;
    PageIndicator *m_indicator = nullptr;
    std::array<KeyButton *, PageCount * RowCount * ColumnCount> m_keys{};
};

} // namespace tallyleaf
