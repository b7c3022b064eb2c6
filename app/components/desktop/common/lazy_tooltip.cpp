#include "components/desktop/common/lazy_tooltip.h"

#include "components/desktop/common/clock_tween.h"
#include "components/desktop/common/control_popup.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "utils/app_clock.h"
#include "utils/app_scope.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointingDevice>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

// The open lazy tooltips of the app, oldest first; the last is the most recent. Belongs
// to the app scope, so tests never share it.
class LazyTooltipRegistry {
public:
    // Desktop and mobile tooltips keep separate lists.
    QList<QPointer<LazyTooltip>> opened[2];

    static QList<QPointer<LazyTooltip>>* list(bool mobile) {
        AppScope* scope = AppScope::current();
        return scope ? &scope->service<LazyTooltipRegistry>().opened[mobile ? 1 : 0] : nullptr;
    }
    // The open tooltips (a copy: closing one changes the list).
    static QList<LazyTooltip*> snapshot(bool mobile) {
        QList<LazyTooltip*> out;
        if (auto* l = list(mobile))
            for (const QPointer<LazyTooltip>& t : *l)
                if (t)
                    out.append(t.data());
        return out;
    }
    static void add(LazyTooltip* tooltip) {
        if (auto* l = list(tooltip->_mobile))
            l->append(tooltip);
    }
    static void remove(LazyTooltip* tooltip) {
        if (auto* l = list(tooltip->_mobile))
            l->removeIf([tooltip](const QPointer<LazyTooltip>& t) { return !t || t.data() == tooltip; });
    }
    static bool contains(LazyTooltip* tooltip) { return snapshot(tooltip->_mobile).contains(tooltip); }
    static void concealOthers(LazyTooltip* shown) {
        for (LazyTooltip* t : snapshot(shown->_mobile))
            if (t != shown && !t->_isConcealed && !t->_forceRemoval)
                t->concealTooltip();
    }
    static void revealLast(bool mobile) {
        const QList<LazyTooltip*> all = snapshot(mobile);
        if (!all.isEmpty())
            all.last()->revealTooltip();
    }
};

// The tooltip's box in the window's pop-up layer: a decorated, padded box around the
// content, placed by its anchor, fading with the opacity it is given.
class LazyTooltipOverlay : public QWidget {
public:
    static constexpr int kShadow = 6;

    LazyTooltipOverlay(QWidget* host, QWidget* content, const ResolvedTooltipStyle& style, QPointF anchor,
                       std::function<void()> onEnter, std::function<void()> onLeave)
        : QWidget(host)
        , _style(style)
        , _anchor(anchor)
        , _content(content)
        , _onEnter(std::move(onEnter))
        , _onLeave(std::move(onLeave)) {
        setObjectName(QStringLiteral("lazyTooltip"));
        setAttribute(Qt::WA_TranslucentBackground);
        QFont font = _style.textStyle.font;
        setFont(font);
        QPalette palette = this->palette();
        if (_style.textStyle.color.isValid()) {
            palette.setColor(QPalette::WindowText, _style.textStyle.color);
            palette.setColor(QPalette::Text, _style.textStyle.color);
        }
        setPalette(palette);
        content->setParent(this);
        content->show();
        content->setObjectName(content->objectName().isEmpty() ? QStringLiteral("lazyTooltipContent")
                                                               : content->objectName());
        _opacity = new QGraphicsOpacityEffect(this);
        _opacity->setOpacity(0);
        setGraphicsEffect(_opacity);
        ControlPopup::keepFocusOut(this);
        host->installEventFilter(this);
        place();
    }

    void setOpacity(double opacity) { _opacity->setOpacity(opacity); }
    double opacity() const { return _opacity->opacity(); }
    // The decorated box in this widget's coordinates (without margin and shadow room).
    QRect boxRect() const { return _box; }

    void place() {
        QWidget* host = parentWidget();
        const QSize overlay = host->size();
        const QMargins pad = _style.padding;
        const QMargins margin = _style.margin;
        const int chrome = pad.left() + pad.right() + margin.left() + margin.right();
        int maxWidth = overlay.width();
        if (_style.maxWidth)
            maxWidth = std::min(maxWidth, static_cast<int>(*_style.maxWidth));
        QSize content = _content->sizeHint().expandedTo(_content->minimumSizeHint());
        const int innerMax = std::max(0, maxWidth - chrome);
        if (content.width() > innerMax) {
            content.setWidth(innerMax);
            if (_content->hasHeightForWidth())
                content.setHeight(_content->heightForWidth(innerMax));
        }
        QSize box(content.width() + chrome,
                  content.height() + pad.top() + pad.bottom() + margin.top() + margin.bottom());
        box = box.boundedTo(overlay);
        const QPoint at =
            lazy_tooltip::placeTooltip(overlay, box, _anchor, _style.verticalOffset, _style.preferBelow);
        setGeometry(QRect(at, box).adjusted(-kShadow, -kShadow, kShadow, kShadow));
        _box = QRect(QPoint(kShadow, kShadow), box).marginsRemoved(margin);
        _content->setGeometry(_box.marginsRemoved(pad));
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        return QWidget::eventFilter(watched, event);
    }
    void enterEvent(QEnterEvent* event) override {
        QWidget::enterEvent(event);
        if (_onEnter)
            _onEnter();
    }
    void leaveEvent(QEvent* event) override {
        QWidget::leaveEvent(event);
        if (_onLeave)
            _onLeave();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const TooltipDecoration& d = _style.decoration;
        const QRectF box = QRectF(_box).adjusted(0.5, 0.5, -0.5, -0.5);
        if (d.shadow) {
            for (int i = kShadow; i >= 1; --i) {
                QPainterPath path;
                path.addRoundedRect(box.adjusted(-i, -i + 2, i, i + 2), d.radius + i, d.radius + i);
                p.fillPath(path, QColor(0, 0, 0, 6));
            }
        }
        QPainterPath path;
        path.addRoundedRect(box, d.radius, d.radius);
        p.fillPath(path, d.color);
        if (d.borderColor.isValid()) {
            p.setPen(QPen(d.borderColor, 1));
            p.drawPath(path);
        }
    }

private:
    ResolvedTooltipStyle _style;
    QPointF _anchor;
    QWidget* _content;
    QRect _box;
    QGraphicsOpacityEffect* _opacity;
    std::function<void()> _onEnter;
    std::function<void()> _onLeave;
};

namespace {

constexpr std::chrono::milliseconds kLazyTooltipFadeIn{150};
constexpr std::chrono::milliseconds kLazyTooltipFadeOut{75};
constexpr std::chrono::milliseconds kLazyTooltipLongPress{500};
constexpr double kLazyTooltipTouchSlop = 18;

bool lazyTooltipMousePresent() {
    const QPointingDevice* device = QPointingDevice::primaryPointingDevice();
    return !device || device->type() == QInputDevice::DeviceType::Mouse ||
           device->type() == QInputDevice::DeviceType::TouchPad;
}

}  // namespace

LazyTooltip::LazyTooltip(LazyTooltipConfig config, QWidget* child, AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock), _child(child) {
    setObjectName(QStringLiteral("lazyTooltipTarget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        child->setParent(this);
        layout->addWidget(child);
    }
    _mouseIsConnected = lazyTooltipMousePresent();
    _ws = new WorkspaceControlState(this, [this] { concealWorkspaceControl(); });
    _fade = new ClockTween(_clock, 0, this);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    _fade->setCurve(curve);
    connect(_fade, &ClockTween::valueChanged, this, [this] {
        if (_entry)
            _entry->setOpacity(_fade->eased());
    });
    connect(_fade, &ClockTween::finished, this, [this] { onFadeFinished(); });
}

LazyTooltip::~LazyTooltip() {
    _showTimer.reset();
    _pressTimer.reset();
    if (_entry || LazyTooltipRegistry::contains(this)) {
        LazyTooltipRegistry::remove(this);
        _closeTimer.reset();
        delete _entry.data();
        _entry = nullptr;
        if (_mouseIsConnected)
            LazyTooltipRegistry::revealLast(_mobile);
    }
    if (_appFilter)
        qApp->removeEventFilter(this);
}

void LazyTooltip::setConfig(LazyTooltipConfig config) {
    _config = std::move(config);
    if (_mobile)
        _config.interactive = false;
}

ResolvedTooltipStyle LazyTooltip::resolvedStyle() const {
    if (_mobile) {
        ResolvedTooltipStyle style =
            lazy_tooltip::resolveStyle(TooltipStyle{}, lazy_tooltip::mobileStyle(), std::nullopt);
        style.maxWidth.reset();
        return style;
    }
    return lazy_tooltip::resolveStyle(lazy_tooltip::ambientStyle(), _config.style, _config.hoverShowDuration);
}

bool LazyTooltip::dismissAllToolTips() {
    const QList<LazyTooltip*> all = LazyTooltipRegistry::snapshot(false);
    if (all.isEmpty())
        return false;
    for (LazyTooltip* t : all)
        t->dismissTooltip(true);
    return true;
}

bool LazyTooltip::hasEntry() const {
    return !_entry.isNull();
}

double LazyTooltip::opacity() const {
    return _entry ? _entry->opacity() : 0.0;
}

QWidget* LazyTooltip::tooltipBox() const {
    return _entry;
}

void LazyTooltip::setMouseConnected(bool connected) {
    _mouseIsConnected = connected;
}

bool LazyTooltip::ensureTooltipVisible() {
    if (!_ws->controlInteractive() || !isVisible())
        return false;
    _showTimer.reset();
    _forceRemoval = false;
    if (_isConcealed) {
        if (_mouseIsConnected)
            LazyTooltipRegistry::concealOthers(this);
        revealTooltip();
        return true;
    }
    if (!_entry) {
        if (!createNewEntry())
            return false;
        _fade->setValue(0);
        _fade->animateTo(1, kLazyTooltipFadeIn);
        updateAppFilter();
        return true;
    }
    _closeTimer.reset();
    _fade->animateTo(1, kLazyTooltipFadeIn);
    return false;
}

bool LazyTooltip::createNewEntry() {
    if (!_config.builder)
        return false;
    QWidget* host = ControlPopup::hostOf(this);
    if (!host)
        return false;
    QWidget* content = _config.builder(this);
    if (!content)
        return false;
    QPointF anchor;
    if (_mouseIsConnected && _config.useMousePosition && _lastHoverPosition)
        anchor = host->mapFromGlobal(*_lastHoverPosition);
    else
        anchor = QPointF(mapTo(host, QPoint(0, 0))) + QPointF(width() / 2.0, height() / 2.0);
    _isConcealed = false;
    QPointer<LazyTooltip> self(this);
    _entry = new LazyTooltipOverlay(
        host, content, resolvedStyle(), anchor,
        [self] {
            if (self)
                self->handleTooltipEnter();
        },
        [self] {
            if (self)
                self->handleTooltipExit();
        });
    _entry->show();
    _entry->raise();
    if (_mouseIsConnected)
        LazyTooltipRegistry::concealOthers(this);
    LazyTooltipRegistry::add(this);
    return true;
}

void LazyTooltip::concealTooltip() {
    _isConcealed = true;
    _closeTimer.reset();
    _showTimer.reset();
    if (_entry)
        _entry->hide();
    _fade->animateTo(0, kLazyTooltipFadeOut);
}

void LazyTooltip::revealTooltip() {
    if (!_isConcealed)
        return;
    _isConcealed = false;
    _closeTimer.reset();
    _showTimer.reset();
    if (_entry) {
        _entry->show();
        _entry->raise();
    }
    _fade->setValue(0);
    _fade->animateTo(1, kLazyTooltipFadeIn);
}

void LazyTooltip::startCloseTimer(std::chrono::milliseconds delay) {
    if (_closeTimer && _closeTimer->isActive())
        return;
    QPointer<LazyTooltip> self(this);
    _closeTimer = _clock.singleShot(delay, [self] {
        if (self)
            self->startFadeOut();
    });
}

void LazyTooltip::startFadeOut() {
    _closeTimer.reset();
    if (!_entry)
        return;
    _fade->animateTo(0, kLazyTooltipFadeOut);
}

void LazyTooltip::onFadeFinished() {
    if (_fade->value() == 0 && _entry && (_forceRemoval || !_isConcealed))
        removeEntry();
}

void LazyTooltip::dismissTooltip(bool immediately) {
    _showTimer.reset();
    if (immediately) {
        _fade->stop();
        _pressActivated = false;
        _forceRemoval = false;
        removeEntry();
        _fade->setValue(0);
        return;
    }
    _forceRemoval = true;
    startCloseTimer(_pressActivated ? resolvedStyle().showDuration : resolvedStyle().hoverShowDuration);
    _pressActivated = false;
}

void LazyTooltip::removeEntry() {
    const bool hadEntry = _entry != nullptr;
    LazyTooltipRegistry::remove(this);
    // A show timer started by re-entering during the fade-out stays: the tooltip is built anew.
    _closeTimer.reset();
    _pressActivated = false;
    _forceRemoval = false;
    _pointerInTooltip = false;
    _isConcealed = false;
    delete _entry.data();
    _entry = nullptr;
    updateAppFilter();
    // Without an entry nothing of ours hid the others: revealing would show two at once.
    if (hadEntry && _mouseIsConnected)
        LazyTooltipRegistry::revealLast(_mobile);
}

void LazyTooltip::concealWorkspaceControl() {
    _showTimer.reset();
    if (_entry)
        dismissTooltip(true);
}

void LazyTooltip::handlePointerEnter(std::optional<QPointF> globalPos) {
    if (globalPos)
        _lastHoverPosition = globalPos;
    _closeTimer.reset();
    if (_showTimer && _showTimer->isActive())
        return;
    QPointer<LazyTooltip> self(this);
    _showTimer = _clock.singleShot(resolvedStyle().waitDuration, [self] {
        if (self)
            self->ensureTooltipVisible();
    });
}

void LazyTooltip::handlePointerMove(QPointF globalPos) {
    _lastHoverPosition = globalPos;
}

void LazyTooltip::handleMouseExit(bool fromTooltip, bool immediately) {
    _lastHoverPosition.reset();
    if (_config.interactive && !fromTooltip && _entry) {
        _forceRemoval = true;
        startCloseTimer(resolvedStyle().hoverShowDuration);
        return;
    }
    dismissTooltip(immediately || _isConcealed);
}

void LazyTooltip::handleTooltipEnter() {
    _closeTimer.reset();
    if (!_mobile)
        _pointerInTooltip = true;
}

void LazyTooltip::handleTooltipExit() {
    if (_mobile) {
        handleMouseExit(false, false);
        return;
    }
    _pointerInTooltip = false;
    if (_config.interactive) {
        _forceRemoval = true;
        startCloseTimer(resolvedStyle().hoverShowDuration);
        return;
    }
    handleMouseExit(true, false);
}

void LazyTooltip::handleLongPress() {
    _pressActivated = true;
    ensureTooltipVisible();
}

void LazyTooltip::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    _hovered = true;
    updateAppFilter();
    if (_mouseIsConnected)
        handlePointerEnter(event->globalPosition());
}

void LazyTooltip::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    _hovered = false;
    _pressTimer.reset();
    updateAppFilter();
    if (_mouseIsConnected)
        handleMouseExit(false, false);
}

void LazyTooltip::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    _hovered = false;
    _pressTimer.reset();
    _showTimer.reset();
    if (_entry)
        dismissTooltip(true);
    updateAppFilter();
}

void LazyTooltip::updateAppFilter() {
    const bool want = _hovered || _entry;
    if (want == _appFilter)
        return;
    _appFilter = want;
    if (want)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool LazyTooltip::insideTarget(const QWidget* widget) const {
    return widget && (widget == this || isAncestorOf(widget));
}

bool LazyTooltip::insideBox(QPointF globalPos) const {
    if (!_entry || !_entry->isVisible())
        return false;
    const QRect box(_entry->mapToGlobal(_entry->boxRect().topLeft()), _entry->boxRect().size());
    return QRectF(box).contains(globalPos);
}

bool LazyTooltip::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            // A press held on the target is a long press.
            if (insideTarget(widget) && me->button() == Qt::LeftButton &&
                !(_pressTimer && _pressTimer->isActive())) {
                _pressPosition = me->globalPosition();
                QPointer<LazyTooltip> self(this);
                _pressTimer = _clock.singleShot(kLazyTooltipLongPress, [self] {
                    if (self)
                        self->handleLongPress();
                });
            }
            if (_mobile) {
                if (_entry)
                    handleMouseExit(false, true);
            } else if (_entry && !_pointerInTooltip && !insideBox(me->globalPosition()) &&
                       !(_entry->isAncestorOf(widget) || widget == _entry)) {
                handleMouseExit(false, true);
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (insideTarget(widget))
                handlePointerMove(me->globalPosition());
            if (_pressTimer &&
                (me->globalPosition() - _pressPosition).manhattanLength() > kLazyTooltipTouchSlop)
                _pressTimer.reset();
            break;
        }
        case QEvent::MouseButtonRelease:
            _pressTimer.reset();
            // The mobile twin lets go of its tooltip when the pointer is lifted.
            if (_mobile && _entry)
                handleMouseExit(false, false);
            break;
        case QEvent::TouchCancel:
            if (_entry && !_pointerInTooltip)
                handleMouseExit(false, false);
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

LazyTooltip::LazyTooltip(MobileTwin, LazyTooltipConfig config, QWidget* child, AppClock& clock,
                         QWidget* parent)
    : LazyTooltip(std::move(config), child, clock, parent) {
    _mobile = true;
    _config.interactive = false;
    _config.style.reset();
    _config.hoverShowDuration.reset();
}

namespace {
LazyTooltipConfig materialLazyTooltipConfig(std::function<QWidget*(QWidget*)> builder,
                                            bool useMousePosition) {
    LazyTooltipConfig config;
    config.builder = std::move(builder);
    config.useMousePosition = useMousePosition;
    return config;
}
}  // namespace

MaterialLazyTooltip::MaterialLazyTooltip(std::function<QWidget*(QWidget* target)> builder, QWidget* child,
                                         AppClock& clock, bool useMousePosition, QWidget* parent)
    : LazyTooltip(MobileTwin{}, materialLazyTooltipConfig(std::move(builder), useMousePosition), child, clock,
                  parent) {
    setObjectName(QStringLiteral("materialLazyTooltipTarget"));
}

LazyTooltip* makeAdaptiveLazyTooltip(LazyTooltipConfig config, QWidget* child, AppClock& clock,
                                     QWidget* parent) {
    if (!config.style)
        config.style = lazy_tooltip::adaptiveDesktopStyle();
    return new LazyTooltip(std::move(config), child, clock, parent);
}

AdaptiveTooltip::AdaptiveTooltip(QString message, QString richMessage, QWidget* child, QWidget* parent)
    : QWidget(parent), _child(child) {
    setObjectName(QStringLiteral("adaptiveTooltip"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        child->setParent(this);
        layout->addWidget(child);
    }
    setToolTip(richMessage.isEmpty() ? message : richMessage);
}

QString AdaptiveTooltip::shownText() const {
    return toolTip();
}
