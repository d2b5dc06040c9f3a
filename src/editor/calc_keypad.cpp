#include "editor/calc_keypad.h"

#include "editor/theme.h"

#include <QApplication>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace tallyleaf {

namespace {

// Panel geometry, in logical pixels.
constexpr int PanelHeight = 326;
constexpr int PanelSide = 10;
constexpr int PanelTop = 8;
constexpr int PanelBottom = 12;
constexpr int PagesHeight = 294;
constexpr int IndicatorGap = 4;
constexpr int KeyHeight = 50;
constexpr int KeyMargin = 4; // around every key, on all four sides
constexpr int RowHeight = KeyHeight + 2 * KeyMargin;
constexpr qreal KeyRadius = 12;
constexpr int LabelPixelSize = 20;
// Room kept free on either side of a label before it is scaled down.
constexpr qreal LabelPadding = 6;

constexpr int DotHeight = 8;
constexpr int DotWidth = 8;
constexpr int MarkedDotWidth = 18;
constexpr int DotMargin = 4;
constexpr int DotAnimationMs = 180;

// Paging: a swipe faster than this (pixels per second) at release goes on to
// the next page in its direction; a slower one settles on the nearest page.
constexpr qreal FlingVelocity = 300;
// The velocity at release is taken over the pointer's last moves within this
// span; a pointer that rested longer than the pause before release has stopped
// and does not fling.
constexpr qint64 VelocityWindowMs = 100;
constexpr qint64 StoppedAfterMs = 40;
constexpr int SettleMaxMs = 300;
constexpr int SettleMinMs = 120;
constexpr int WheelNotch = 120;

using Row = std::array<QStringView, CalcKeypad::ColumnCount>;
using Page = std::array<Row, CalcKeypad::RowCount>;

// U+232B erase to the left, U+2190 and U+2192 arrows, U+23CE return symbol.
constexpr std::array<Page, CalcKeypad::PageCount> KeyTable{{
    {{
        {u"C", u"(", u")", u"\u232B", u"/"},
        {u"7", u"8", u"9", u"*", u"\u2190"},
        {u"4", u"5", u"6", u"-", u"\u2192"},
        {u"1", u"2", u"3", u"+", u"\u23CE"},
        {u"0", u"00", u".", u"%", u"="},
    }},
    {{
        {u"sin(", u"cos(", u"tan(", u"sqrt(", u"\u232B"},
        {u"log(", u"ln(", u"^", u"mod", u"\u2190"},
        {u"pi", u"e", u"abs(", u"(", u"\u2192"},
        {u"7", u"8", u"9", u")", u"\u23CE"},
        {u"0", u".", u"1", u"2", u"="},
    }},
}};

constexpr std::array<QStringView, 23> SecondaryLabels{
    u"C",    u"\u232B", u"\u2190", u"\u2192", u"\u23CE", u"/",    u"*",    u"-",
    u"+",    u"%",      u"(",      u")",      u"mod",     u"^",    u"sin(", u"cos(",
    u"tan(", u"sqrt(",  u"log(",   u"ln(",    u"abs(",    u"pi",   u"e",
};

// What a screen reader says for the keys whose labels are symbols.
constexpr std::array<std::pair<QStringView, QStringView>, 4> SpokenNames{{
    {u"\u232B", u"Backspace"},
    {u"\u2190", u"Left"},
    {u"\u2192", u"Right"},
    {u"\u23CE", u"New line"},
}};

constexpr int keyIndex(int page, int row, int column)
{
    return (page * CalcKeypad::RowCount + row) * CalcKeypad::ColumnCount + column;
}

struct RoleColours {
    QColor background;
    QColor label;
};

// A key's colours tell its role; primary wins over secondary.
RoleColours roleColours(bool primary, bool secondary)
{
    if (primary)
        return {theme::seed, Qt::white};
    if (secondary)
        return {theme::paleBlue, theme::darkBlue};
    return {Qt::white, theme::nearBlack};
}

QColor blend(const QColor &base, const QColor &over, qreal amount)
{
    const auto mix = [amount](qreal a, qreal b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(float(mix(base.redF(), over.redF())), float(mix(base.greenF(), over.greenF())),
                            float(mix(base.blueF(), over.blueF())), float(mix(base.alphaF(), over.alphaF())));
}

} // namespace


KeyButton::KeyButton(const QString &label, QWidget *parent)
    : QPushButton(label, parent)
    , m_label(label)
    , m_isPrimary(label == u"=")
    , m_isSecondary(CalcKeypad::isSecondary(label))
{
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setFlat(true);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont labelFont = font();
    labelFont.setPixelSize(LabelPixelSize);
    labelFont.setWeight(QFont::Medium);
    setFont(labelFont);
    const auto spoken = std::ranges::find(SpokenNames, QStringView(label), &std::pair<QStringView, QStringView>::first);
    if (spoken != SpokenNames.end())
        setAccessibleName(spoken->second.toString());
}

QColor KeyButton::backgroundColor() const
{
    return roleColours(m_isPrimary, m_isSecondary).background;
}

QColor KeyButton::labelColor() const
{
    return roleColours(m_isPrimary, m_isSecondary).label;
}

qreal KeyButton::labelPixelSize() const
{
    const qreal advance = QFontMetricsF(font()).horizontalAdvance(m_label);
    const qreal room = std::max<qreal>(0, width() - 2 * LabelPadding);
    if (advance <= room || advance <= 0)
        return LabelPixelSize;
    return LabelPixelSize * room / advance;
}

QSize KeyButton::sizeHint() const
{
    return {72, KeyHeight};
}

QSize KeyButton::minimumSizeHint() const
{
    return {0, KeyHeight};
}

void KeyButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Press and hover feedback: the label's colour laid over the key, as a
    // filled button shows it.
    QColor fill = backgroundColor();
    if (isDown())
        fill = blend(fill, labelColor(), 0.12);
    else if (underMouse())
        fill = blend(fill, labelColor(), 0.08);

    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), KeyRadius, KeyRadius);
    painter.fillPath(shape, fill);

    // The label is drawn at its full size and scaled about the key's centre,
    // so a long label shrinks as a whole when the key is narrow. Its capitals
    // and digits are centred, whatever room the font's line metrics leave
    // above and below them.
    const qreal scale = labelPixelSize() / LabelPixelSize;
    if (scale <= 0)
        return;
    const QFontMetricsF metrics(font());
    painter.setPen(labelColor());
    painter.setFont(font());
    painter.translate(QRectF(rect()).center());
    painter.scale(scale, scale);
    painter.drawText(QPointF(-metrics.horizontalAdvance(m_label) / 2, metrics.capHeight() / 2), m_label);
}

void KeyButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    update();
}

void KeyButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    update();
}

// KeyPage: one page of keys, laid out in five rows of five equal keys.

namespace {

class KeyPage final : public QWidget {
public:
    explicit KeyPage(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

    void setKey(int row, int column, KeyButton *key) { m_keys[row * CalcKeypad::ColumnCount + column] = key; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Column edges are rounded from exact fifths of the width, so the keys
        // differ by at most one pixel and the gaps stay even.
        const qreal cell = qreal(width()) / CalcKeypad::ColumnCount;
        for (int row = 0; row < CalcKeypad::RowCount; ++row) {
            for (int column = 0; column < CalcKeypad::ColumnCount; ++column) {
                const int left = int(std::lround(column * cell)) + KeyMargin;
                const int right = int(std::lround((column + 1) * cell)) - KeyMargin;
                m_keys[row * CalcKeypad::ColumnCount + column]->setGeometry(
                    left, row * RowHeight + KeyMargin, std::max(0, right - left), KeyHeight);
            }
        }
    }

private:
    std::array<KeyButton *, CalcKeypad::RowCount * CalcKeypad::ColumnCount> m_keys{};
};

} // namespace

// PagedArea: the pages side by side, moved sideways by a pointer drag, a
// horizontal wheel or a trackpad, and settled on whole pages.

class PagedArea final : public QWidget {
public:
    PagedArea(std::function<void(int)> onPageChanged, QWidget *parent);

    void addPage(QWidget *page);
    /// Lets drags that begin on `key` move the pages.
    void watch(KeyButton *key);
    int page() const { return m_page; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    enum class Drag { Idle, Pending, Active };
    struct Sample {
        qint64 time;
        qreal x;
    };

    // Each returns true when it used the event, so that a key does not see it.
    bool pointerPress(const QMouseEvent *event);
    bool pointerMove(const QMouseEvent *event, KeyButton *key);
    bool pointerRelease(const QMouseEvent *event);

    void dragTo(qreal x, qint64 time);
    void settle(qint64 releaseTime);
    qreal velocity(qint64 now) const;
    void animateTo(int page);
    void beginTrackpad(qint64 time);
    int lastPage() const { return int(m_pages.size()) - 1; }
    int targetPage() const;
    void setPosition(qreal position);
    void layoutPages();

    std::function<void(int)> m_onPageChanged;
    std::vector<QWidget *> m_pages;
    // The view's place in pages: 0 shows the first page, 1 the second, and
    // values in between a part of each. Kept in pages rather than pixels, so a
    // change of width keeps the same page in view.
    qreal m_position = 0;
    int m_page = 0;

    Drag m_drag = Drag::Idle;
    qreal m_dragOriginX = 0;
    qreal m_dragOriginPosition = 0;
    std::vector<Sample> m_samples;

    qreal m_trackpadX = 0;
    bool m_trackpadActive = false;
    int m_wheelAccumulated = 0;

    QVariantAnimation *m_animation = nullptr;
    int m_animationTarget = 0;
};

PagedArea::PagedArea(std::function<void(int)> onPageChanged, QWidget *parent)
    : QWidget(parent)
    , m_onPageChanged(std::move(onPageChanged))
    , m_animation(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::NoFocus);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Only a running animation moves the pages: changing the start and end of
    // a stopped one reports values too.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_animation->state() == QAbstractAnimation::Running)
            setPosition(value.toReal());
    });
    connect(m_animation, &QAbstractAnimation::finished, this, [this] { setPosition(m_animationTarget); });
}

void PagedArea::addPage(QWidget *page)
{
    m_pages.push_back(page);
    layoutPages();
}

void PagedArea::watch(KeyButton *key)
{
    key->installEventFilter(this);
}

bool PagedArea::eventFilter(QObject *watched, QEvent *event)
{
    auto *key = qobject_cast<KeyButton *>(watched);
    if (!key)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return pointerPress(static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        return pointerMove(static_cast<QMouseEvent *>(event), key);
    case QEvent::MouseButtonRelease:
        return pointerRelease(static_cast<QMouseEvent *>(event));
    default:
        return false;
    }
}

void PagedArea::mousePressEvent(QMouseEvent *event)
{
    pointerPress(event);
    event->setAccepted(event->button() == Qt::LeftButton);
}

void PagedArea::mouseMoveEvent(QMouseEvent *event)
{
    event->setAccepted(pointerMove(event, nullptr));
}

void PagedArea::mouseReleaseEvent(QMouseEvent *event)
{
    pointerRelease(event);
    event->setAccepted(event->button() == Qt::LeftButton);
}

bool PagedArea::pointerPress(const QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag != Drag::Idle)
        return false;
    m_dragOriginX = event->globalPosition().x();
    m_dragOriginPosition = m_position;
    m_samples.assign(1, {qint64(event->timestamp()), m_dragOriginX});
    if (m_animation->state() == QAbstractAnimation::Running) {
        if (std::abs(m_animationTarget - m_position) * width() < QApplication::startDragDistance()) {
            // The pages are all but in place: finish the move and let the
            // press reach the key.
            m_animation->stop();
            setPosition(m_animationTarget);
            m_drag = Drag::Pending;
            return false;
        }
        // A press while the pages are still moving catches them, as a finger
        // would, and does not press the key below.
        m_animation->stop();
        m_dragOriginPosition = m_position;
        m_drag = Drag::Active;
        return true;
    }
    m_drag = Drag::Pending;
    return false;
}

bool PagedArea::pointerMove(const QMouseEvent *event, KeyButton *key)
{
    if (m_drag == Drag::Idle)
        return false;
    if (!(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere; settle where the pages are.
        const bool wasActive = m_drag == Drag::Active;
        m_drag = Drag::Idle;
        animateTo(int(std::floor(m_position + 0.5)));
        return wasActive;
    }
    const qreal x = event->globalPosition().x();
    if (m_drag == Drag::Pending) {
        if (std::abs(x - m_dragOriginX) < QApplication::startDragDistance())
            return false;
        // From here on the pointer moves the pages: the key it began on is no
        // longer pressed and will not be clicked by the release.
        m_drag = Drag::Active;
        if (key)
            key->setDown(false);
    }
    dragTo(x, qint64(event->timestamp()));
    return true;
}

bool PagedArea::pointerRelease(const QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag == Drag::Idle)
        return false;
    const bool wasActive = m_drag == Drag::Active;
    m_drag = Drag::Idle;
    if (!wasActive)
        return false;
    settle(qint64(event->timestamp()));
    return true;
}

void PagedArea::dragTo(qreal x, qint64 time)
{
    m_samples.push_back({time, x});
    if (m_samples.size() > 32)
        m_samples.erase(m_samples.begin(), m_samples.end() - 16);
    if (width() > 0)
        setPosition(m_dragOriginPosition - (x - m_dragOriginX) / width());
}

qreal PagedArea::velocity(qint64 now) const
{
    // Pixels per second over the last moves before `now`; negative when the
    // pointer moves to the left.
    if (m_samples.empty() || now - m_samples.back().time > StoppedAfterMs)
        return 0;
    const Sample &last = m_samples.back();
    auto first = std::find_if(m_samples.begin(), m_samples.end(),
                              [&last](const Sample &s) { return last.time - s.time <= VelocityWindowMs; });
    const qint64 span = last.time - first->time;
    if (span <= 0)
        return 0;
    return (last.x - first->x) * 1000.0 / qreal(span);
}

void PagedArea::settle(qint64 releaseTime)
{
    const qreal speed = velocity(releaseTime);
    int target = int(std::floor(m_position + 0.5));
    if (speed <= -FlingVelocity)
        target = int(std::floor(m_position)) + 1;
    else if (speed >= FlingVelocity)
        target = int(std::ceil(m_position)) - 1;
    m_samples.clear();
    animateTo(target);
}

void PagedArea::animateTo(int page)
{
    page = std::clamp(page, 0, lastPage());
    m_animation->stop();
    const qreal distance = std::abs(page - m_position);
    if (distance == 0)
        return;
    m_animationTarget = page;
    m_animation->setDuration(std::clamp(int(SettleMaxMs * distance), SettleMinMs, SettleMaxMs));
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(qreal(page));
    m_animation->start();
}

void PagedArea::beginTrackpad(qint64 time)
{
    m_animation->stop();
    m_trackpadActive = true;
    m_trackpadX = 0;
    m_dragOriginX = 0;
    m_dragOriginPosition = m_position;
    m_samples.assign(1, {time, 0});
}

int PagedArea::targetPage() const
{
    if (m_animation->state() == QAbstractAnimation::Running)
        return m_animationTarget;
    return int(std::floor(m_position + 0.5));
}

void PagedArea::wheelEvent(QWheelEvent *event)
{
    // Sideways scrolling moves the pages; so does a vertical wheel with Shift
    // held, for mice without a horizontal wheel.
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const auto sideways = [shift](QPointF delta) { return delta.x() != 0 || !shift ? delta.x() : delta.y(); };
    const qreal angle = sideways(event->angleDelta());

    if (m_drag != Drag::Idle) {
        event->accept();
        return;
    }

    switch (event->phase()) {
    case Qt::ScrollBegin:
        // A trackpad gesture: the pages follow the fingers and settle when
        // they lift.
        beginTrackpad(qint64(event->timestamp()));
        event->accept();
        return;
    case Qt::ScrollUpdate: {
        const qreal pixels = event->pixelDelta().isNull() ? angle / 2 : sideways(event->pixelDelta());
        if (pixels == 0) {
            event->ignore();
            return;
        }
        if (!m_trackpadActive)
            beginTrackpad(qint64(event->timestamp()));
        m_trackpadX += pixels;
        dragTo(m_trackpadX, qint64(event->timestamp()));
        event->accept();
        return;
    }
    case Qt::ScrollEnd:
        if (m_trackpadActive) {
            m_trackpadActive = false;
            settle(qint64(event->timestamp()));
        }
        event->accept();
        return;
    case Qt::ScrollMomentum:
        // The pages have already settled at the end of the gesture.
        event->accept();
        return;
    case Qt::NoScrollPhase:
        break;
    }

    // A wheel without phases turns the page once per notch; smaller steps,
    // as from high-resolution wheels, add up to a notch.
    if (angle == 0) {
        event->ignore();
        return;
    }
    const int delta = int(angle);
    if ((delta < 0) != (m_wheelAccumulated < 0))
        m_wheelAccumulated = 0;
    m_wheelAccumulated += delta;
    if (std::abs(m_wheelAccumulated) >= WheelNotch) {
        const int step = m_wheelAccumulated < 0 ? 1 : -1;
        m_wheelAccumulated = 0;
        animateTo(targetPage() + step);
    }
    event->accept();
}

void PagedArea::resizeEvent(QResizeEvent *)
{
    layoutPages();
}

void PagedArea::hideEvent(QHideEvent *)
{
    // A hidden keypad shows a whole page when it comes back.
    const int page = targetPage();
    m_animation->stop();
    m_drag = Drag::Idle;
    m_trackpadActive = false;
    setPosition(page);
}

void PagedArea::setPosition(qreal position)
{
    m_position = std::clamp(position, 0.0, qreal(lastPage()));
    layoutPages();
    const int page = int(std::floor(m_position + 0.5));
    if (page != m_page) {
        m_page = page;
        m_onPageChanged(page);
    }
}

void PagedArea::layoutPages()
{
    const int w = width();
    const int firstX = int(std::floor(-m_position * w + 0.5));
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setGeometry(firstX + int(i) * w, 0, w, height());
}


PageIndicator::PageIndicator(int count, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
    , m_markFrom(std::size_t(count), 0.0)
    , m_animation(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (count > 0)
        m_markFrom[0] = 1.0;
    setFixedSize(sizeHint());
    m_animation->setDuration(DotAnimationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
    });
}

void PageIndicator::setCurrent(int index)
{
    if (index == m_current || index < 0 || index >= m_count)
        return;
    for (int i = 0; i < m_count; ++i)
        m_markFrom[std::size_t(i)] = markAmount(i);
    m_current = index;
    m_progress = 0;
    m_animation->stop();
    m_animation->start();
    update();
}

qreal PageIndicator::markAmount(int index) const
{
    const qreal target = index == m_current ? 1.0 : 0.0;
    const qreal from = m_markFrom[std::size_t(index)];
    return from + (target - from) * m_progress;
}

QRectF PageIndicator::dotRect(int index) const
{
    qreal x = 0;
    for (int i = 0; i <= index; ++i) {
        const qreal w = DotWidth + (MarkedDotWidth - DotWidth) * markAmount(i);
        if (i == index)
            return {x + DotMargin, (height() - DotHeight) / 2.0, w, qreal(DotHeight)};
        x += w + 2 * DotMargin;
    }
    return {};
}

QColor PageIndicator::dotColor(int index) const
{
    return blend(theme::dotInactive, theme::seed, markAmount(index));
}

QSize PageIndicator::sizeHint() const
{
    // The widths of the dots always add up to one marked and the rest plain.
    const int dots = m_count > 0 ? MarkedDotWidth + (m_count - 1) * DotWidth : 0;
    return {dots + 2 * DotMargin * m_count, DotHeight};
}

void PageIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m_count; ++i) {
        painter.setBrush(dotColor(i));
        const qreal radius = DotHeight / 2.0;
        painter.drawRoundedRect(dotRect(i), radius, radius);
    }
}


CalcKeypad::CalcKeypad(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(PanelHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_indicator = new PageIndicator(PageCount, this);
    m_pages = new PagedArea(
        [this](int page) {
            m_indicator->setCurrent(page);
            emit pageChanged(page);
        },
        this);

    for (int p = 0; p < PageCount; ++p) {
        auto *keys = new KeyPage(m_pages);
        for (int row = 0; row < RowCount; ++row) {
            for (int column = 0; column < ColumnCount; ++column) {
                const QString label = KeyTable[std::size_t(p)][std::size_t(row)][std::size_t(column)].toString();
                auto *key = new KeyButton(label, keys);
                connect(key, &QAbstractButton::clicked, this, [this, label] { emit keyPressed(textForLabel(label)); });
                m_pages->watch(key);
                keys->setKey(row, column, key);
                m_keys[std::size_t(keyIndex(p, row, column))] = key;
            }
        }
        m_pages->addPage(keys);
    }
    m_pages->setFixedHeight(PagesHeight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(PanelSide, PanelTop, PanelSide, PanelBottom);
    column->setSpacing(0);
    column->addWidget(m_pages);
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
    return std::ranges::find(SecondaryLabels, label) != SecondaryLabels.end();
}

QString CalcKeypad::textForLabel(const QString &label)
{
    if (label == u"pi")
        return QStringLiteral("3.1415926535");
    if (label == u"e")
        return QStringLiteral("2.7182818284");
    return label;
}

QSize CalcKeypad::sizeHint() const
{
    return {420, PanelHeight};
}

void CalcKeypad::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::screenBackground);
}

} // namespace tallyleaf
