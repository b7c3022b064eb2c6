#include "components/desktop/product/node_evo/parts/horizontal_scroller.h"

#include "components/desktop/common/clock_tween.h"
#include "utils/app_clock.h"

#include <QPainter>
#include <QPolygonF>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

double horizontalScrollerTarget(double offset, double maxOffset, double itemWidth, double gap, int step,
                                bool forward) {
    const double delta = (itemWidth + gap) * step;
    return std::clamp(offset + (forward ? delta : -delta), 0.0, std::max(0.0, maxOffset));
}

// ---- ControlButton

ControlButton::ControlButton(Icon icon, bool enabled, std::function<void()> action, double scale,
                             QWidget* parent)
    : QAbstractButton(parent), _icon(icon), _scale(scale) {
    setObjectName(icon == Icon::left ? QStringLiteral("scroller-left") : QStringLiteral("scroller-right"));
    setEnabled(enabled);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
        if (isEnabled() && action)
            action();
    });
}

QSize ControlButton::sizeHint() const {
    const int side = int(std::lround(12 * _scale)) + 10;
    return {side, side};
}

void ControlButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor::fromRgba(0xFFE4E7EC), 1));
    p.setBrush(QColor::fromRgba(underMouse() && isEnabled() ? 0xFFF2F4F7 : 0xF0FFFFFF));
    p.drawEllipse(r);
    const double s = 12 * _scale / 2;
    const QPointF c = r.center();
    const double d = _icon == Icon::left ? 1 : -1;
    p.setPen(QPen(QColor::fromRgba(isEnabled() ? 0xFF344054 : 0xFFC0C4CC), 1.6, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.drawPolyline(QPolygonF{c + QPointF(d * s * 0.4, -s * 0.8), c + QPointF(-d * s * 0.4, 0),
                             c + QPointF(d * s * 0.4, s * 0.8)});
}

// ---- HorizontalScroller

HorizontalScroller::HorizontalScroller(Options options, AppClock& clock, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _clock(clock), _content(new QWidget(this)) {
    setObjectName(QStringLiteral("horizontal-scroller"));
    _options.step = std::max(1, _options.step);
    _items.resize(std::max(0, _options.count));
    setFixedHeight(int(std::lround(_options.height)));
    _tween = new ClockTween(clock, 0, this);
    _tween->setCurve(QEasingCurve::InOutCubic);
    connect(_tween, &ClockTween::valueChanged, this,
            [this] { moved(_from + (_to - _from) * _tween->eased()); });
    _right = _options.step < _options.count;
    layoutItems();
    updateArrows();
}

HorizontalScroller::~HorizontalScroller() = default;

QSize HorizontalScroller::sizeHint() const {
    return {int(std::ceil(contentWidth())), int(std::lround(_options.height))};
}

double HorizontalScroller::contentWidth() const {
    const int n = _options.count;
    return n <= 0 ? 0 : n * _options.itemWidth + (n - 1) * _options.gap;
}

double HorizontalScroller::maxOffset() const {
    return std::max(0.0, contentWidth() - width());
}

void HorizontalScroller::setCount(int count) {
    count = std::max(0, count);
    for (int i = count; i < _items.size(); ++i)
        delete _items[i];
    _items.resize(count);
    _options.count = count;
    _right = _options.step < _options.count;
    if (_offset > maxOffset())
        _offset = maxOffset();
    layoutItems();
    updateArrows();
}

void HorizontalScroller::setStep(int step) {
    _options.step = std::max(1, step);
    _right = _options.step < _options.count;
    updateArrows();
}

QWidget* HorizontalScroller::builtItem(int index) const {
    return index >= 0 && index < _items.size() ? _items[index] : nullptr;
}

int HorizontalScroller::builtCount() const {
    return int(std::count_if(_items.begin(), _items.end(), [](QWidget* w) { return w != nullptr; }));
}

void HorizontalScroller::jumpTo(double offset) {
    _tween->stop();
    moved(std::clamp(offset, 0.0, maxOffset()));
}

void HorizontalScroller::scrollForward() {
    if (!_right)
        return;
    animateTo(horizontalScrollerTarget(_offset, maxOffset(), _options.itemWidth, _options.gap, _options.step,
                                       true));
}

void HorizontalScroller::scrollBackward() {
    if (!_left)
        return;
    animateTo(horizontalScrollerTarget(_offset, maxOffset(), _options.itemWidth, _options.gap, _options.step,
                                       false));
}

void HorizontalScroller::animateTo(double target) {
    _from = _offset;
    _to = target;
    _tween->setValue(0);
    _tween->animateTo(1, scrollDuration);
}

void HorizontalScroller::moved(double offset) {
    _offset = offset;
    // Every movement sets both arrows anew.
    _left = _offset > 0.5;
    _right = _offset < maxOffset() - 0.5;
    layoutItems();
    updateArrows();
}

void HorizontalScroller::layoutItems() {
    _content->setGeometry(int(std::lround(-_offset)), 0, int(std::ceil(contentWidth())), height());
    const double stride = _options.itemWidth + _options.gap;
    if (stride <= 0)
        return;
    // Only what is in view (and the next step) is built.
    const double right = _offset + width() + stride * _options.step;
    for (int i = 0; i < _items.size(); ++i) {
        const double x = i * stride;
        if (_items[i] || x > right || x + _options.itemWidth < _offset || !_options.builder)
            continue;
        QWidget* item = _options.builder(i, _content);
        if (!item)
            continue;
        item->setParent(_content);
        item->setGeometry(int(std::lround(x)), 0, int(std::lround(_options.itemWidth)), height());
        item->show();
        _items[i] = item;
    }
}

void HorizontalScroller::updateArrows() {
    auto place = [this](QWidget*& arrow, bool shown, bool left) {
        // The arrow may be the sender of the click that moved the strip.
        if (arrow) {
            arrow->hide();
            arrow->deleteLater();
        }
        arrow = nullptr;
        if (!shown)
            return;
        std::function<void()> action = [this, left] { left ? scrollBackward() : scrollForward(); };
        const ControlBuilder& builder = left ? _options.leftControl : _options.rightControl;
        arrow = builder ? builder(true, action, this)
                        : new ControlButton(left ? ControlButton::Icon::left : ControlButton::Icon::right,
                                            true, action, 1.0, this);
        if (!arrow)
            return;
        arrow->setParent(this);
        const QSize hint = arrow->sizeHint();
        arrow->setGeometry(left ? 0 : width() - hint.width(), (height() - hint.height()) / 2, hint.width(),
                           hint.height());
        arrow->show();
        arrow->raise();
    };
    // Only a change of what shows rebuilds an arrow; a press on it must survive the scroll.
    if (bool(_leftArrow) != _left)
        place(_leftArrow, _left, true);
    if (bool(_rightArrow) != _right)
        place(_rightArrow, _right, false);
    if (_rightArrow)
        _rightArrow->move(width() - _rightArrow->width(), _rightArrow->y());
}

void HorizontalScroller::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_offset > maxOffset())
        _offset = maxOffset();
    layoutItems();
    updateArrows();
}

void HorizontalScroller::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    double delta = pixels.isNull() ? event->angleDelta().y() : pixels.y();
    if (delta == 0)
        delta = pixels.isNull() ? event->angleDelta().x() : pixels.x();
    if (maxOffset() <= 0) {
        event->ignore();
        return;
    }
    jumpTo(_offset - delta);
    event->accept();
}
