#include "components/desktop/navigation/navigator.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {

const char* const navigatorUnmountedProperty = "_tarnoUnmounted";
const char* const navigatorSeenHintProperty = "_tarnoPopupSeenHint";

// The surface of a popup route: barrier, centred content, Escape, and Tab kept inside.
class NavigatorPopupSurface : public QWidget {
public:
    NavigatorPopupSurface(PopupRoute* route, QWidget* parent) : QWidget(parent), _route(route) {
        setObjectName(QStringLiteral("popupSurface:") + route->name());
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_NoSystemBackground);
        _scroll = new QScrollArea(this);
        _scroll->setObjectName(QStringLiteral("popupScroll"));
        _scroll->setFrameShape(QFrame::NoFrame);
        _scroll->setFocusPolicy(Qt::NoFocus);
        _scroll->setWidgetResizable(true);
        _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _scroll->setStyleSheet(
            QStringLiteral("QScrollArea#popupScroll, QScrollArea#popupScroll > QWidget > QWidget "
                           "{ background: transparent; }"));
    }

    void setContent(QWidget* content) {
        _content = content;
        _scroll->setWidget(content);
        content->installEventFilter(this);
        relayout();
    }

    void relayout() {
        _relayoutQueued = false;
        if (!_content)
            return;
        const QSize avail = size();
        const QSize growth = scrollBodyGrowth();
        // An explicit minimum size wins over the hints, as in a layout.
        QSize hint = _content->sizeHint().expandedTo(_content->minimumSizeHint()) + growth;
        hint = hint.expandedTo(_content->minimumSize()).boundedTo(_content->maximumSize());
        const int w = std::min(hint.width(), avail.width());
        int h = hint.height();
        if (_content->hasHeightForWidth())
            h = std::max(h, _content->heightForWidth(w) + growth.height());
        h = std::min(h, avail.height());
        _scroll->setGeometry((avail.width() - w) / 2, (avail.height() - h) / 2, w, h);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The content's layout, or that of a scroll body inside it, changed: measure again.
        if (event->type() == QEvent::LayoutRequest && !_relayoutQueued) {
            _relayoutQueued = true;
            QMetaObject::invokeMethod(
                this, [this] { relayout(); }, Qt::QueuedConnection);
        }
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        relayout();
    }
    void paintEvent(QPaintEvent*) override {
        if (!_route || _route->barrierColor().alpha() == 0)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), _route->barrierColor());
        // A modal dialog sits on a white card: contents leave parts (their footers) unpainted.
        if (_content) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(QRectF(_scroll->geometry()), 6, 6);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (_route && event->button() == Qt::LeftButton)
            _route->barrierTapped();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && _route && _route->escapePressed(event->isAutoRepeat())) {
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    bool focusNextPrevChild(bool next) override {
        // Tab cycles inside the popup: the page beneath is modal-blocked.
        QList<QWidget*> chain;
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus))
                chain << w;
        }
        if (chain.isEmpty())
            return true;
        const qsizetype at = chain.indexOf(QApplication::focusWidget());
        qsizetype target = 0;
        if (at >= 0)
            target = (at + (next ? 1 : chain.size() - 1)) % chain.size();
        else if (!next)
            target = chain.size() - 1;
        chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    // How much larger than its size hint the content wants to be. A scroll area's hint is the
    // size its viewport last had, at most 24 lines: a scroll body that filled after the dialog
    // was first laid out would otherwise stay the strip it got then. Each outermost scroll body
    // of the content asks for its whole inner widget; the largest wish counts.
    QSize scrollBodyGrowth() {
        QSize growth(0, 0);
        for (QScrollArea* body : _content->findChildren<QScrollArea*>()) {
            QWidget* inner = body->widget();
            if (!inner || !body->widgetResizable() || !body->isVisibleTo(_content) || insideScrollBody(body))
                continue;
            inner->installEventFilter(this);
            // The content's layout keeps the body's last hint until told it changed.
            const QSize seen = body->sizeHint();
            if (body->property(navigatorSeenHintProperty).toSize() != seen) {
                body->setProperty(navigatorSeenHintProperty, seen);
                body->updateGeometry();
            }
            const QSize innerHint = inner->sizeHint().expandedTo(inner->minimumSizeHint());
            const int frame = 2 * body->frameWidth();
            int wantedWidth = innerHint.width() + frame;
            if (body->verticalScrollBar()->isVisibleTo(body))
                wantedWidth += body->verticalScrollBar()->sizeHint().width();
            // Wrapped text is as tall as the body's width makes it.
            const int width = body->viewport()->width();
            int wantedHeight = inner->hasHeightForWidth() && width > 0
                                   ? std::max(inner->heightForWidth(width), inner->minimumSizeHint().height())
                                   : innerHint.height();
            wantedHeight += frame;
            if (body->horizontalScrollBar()->isVisibleTo(body))
                wantedHeight += body->horizontalScrollBar()->sizeHint().height();
            wantedWidth = std::min(wantedWidth, body->maximumWidth());
            wantedHeight = std::min(wantedHeight, body->maximumHeight());
            growth = growth.expandedTo(QSize(wantedWidth - std::max(seen.width(), body->minimumWidth()),
                                             wantedHeight - std::max(seen.height(), body->minimumHeight())));
        }
        return growth;
    }
    bool insideScrollBody(const QWidget* body) const {
        for (const QWidget* w = body->parentWidget(); w && w != _content; w = w->parentWidget()) {
            if (qobject_cast<const QAbstractScrollArea*>(w))
                return true;
        }
        return false;
    }

    QPointer<PopupRoute> _route;
    QScrollArea* _scroll = nullptr;
    QPointer<QWidget> _content;
    bool _relayoutQueued = false;
};

}  // namespace

bool isWidgetMounted(const QWidget* widget) {
    if (!widget)
        return false;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(navigatorUnmountedProperty).toBool())
            return false;
    }
    return true;
}

bool isWidgetMounted(const QPointer<QWidget>& widget) {
    return isWidgetMounted(widget.data());
}

QColor modalBarrierColor() {
    return QColor(0, 0, 0, 138);
}

// ---- NavigatorRoute --------------------------------------------------------------

NavigatorRoute::NavigatorRoute(QString name, QObject* parent)
    : QObject(parent), _name(std::move(name)), _promise(std::make_shared<QPromise<QVariant>>()) {
    _promise->start();
}

NavigatorRoute::~NavigatorRoute() {
    complete(QVariant());
    markDisposed();
}

bool NavigatorRoute::isCurrent() const {
    return _active && _navigator && _navigator->topRoute() == this;
}

QFuture<QVariant> NavigatorRoute::popped() const {
    return _promise->future();
}

void NavigatorRoute::setTransition(std::chrono::milliseconds duration, TransitionApplier apply) {
    _transitionDuration = duration;
    _transitionApply = std::move(apply);
}

bool NavigatorRoute::isExiting() const {
    return !_active && !_disposed && _completed && _animation &&
           _animation->state() != QAbstractAnimation::Stopped;
}

void NavigatorRoute::complete(const QVariant& result) {
    if (_completed)
        return;
    _completed = true;
    didComplete(result);
    _promise->addResult(result);
    _promise->finish();
}

void NavigatorRoute::markDisposed() {
    if (_disposed)
        return;
    _disposed = true;
    if (_widget)
        _widget->setProperty(navigatorUnmountedProperty, true);
    Q_EMIT disposed();
}

// ---- PageRoute ---------------------------------------------------------------------

PageRoute::PageRoute(QString name, Builder builder, QString pageKey, QVariant extra)
    : NavigatorRoute(std::move(name))
    , _builder(std::move(builder))
    , _pageKey(std::move(pageKey))
    , _extra(std::move(extra)) {}

QWidget* PageRoute::buildWidget(QWidget* parent) {
    QWidget* page = _builder ? _builder(parent) : nullptr;
    if (!page)
        page = new QWidget(parent);
    if (page->parentWidget() != parent)
        page->setParent(parent);
    return page;
}

// ---- PopupRoute --------------------------------------------------------------------

PopupRoute::PopupRoute(QString name, Builder builder, bool barrierDismissible, QColor barrierColor)
    : NavigatorRoute(std::move(name))
    , _builder(std::move(builder))
    , _barrierDismissible(barrierDismissible)
    , _barrierColor(barrierColor) {}

QWidget* PopupRoute::buildWidget(QWidget* parent) {
    if (!_builder)
        return nullptr;
    auto* surface = new NavigatorPopupSurface(this, parent);
    QWidget* content = _builder(surface);
    if (content) {
        _content = content;
        surface->setContent(content);
    }
    return surface;
}

void PopupRoute::barrierTapped() {
    if (_barrierDismissible && navigator())
        navigator()->maybePop();
}

bool PopupRoute::escapePressed(bool autoRepeat) {
    if (!_barrierDismissible || !navigator())
        return false;
    if (autoRepeat)
        return true;
    navigator()->maybePop();
    return true;
}

// ---- NavigatorKey ------------------------------------------------------------------

bool NavigatorKey::isMounted() const {
    return _navigator && isWidgetMounted(_navigator.data());
}

// ---- Navigator ---------------------------------------------------------------------

Navigator::Navigator(QWidget* parent, NavigatorKey* key) : QWidget(parent), _key(key) {
    if (_key) {
        _key->_navigator = this;
        setObjectName(QStringLiteral("navigator:") + _key->label());
    }
}

Navigator::~Navigator() {
    // A navigator that goes away takes its routes with it; their futures complete with
    // no value. Observers hear nothing: the navigator's owner is going away too.
    const QList<NavigatorRoute*> routes = _routes;
    _routes.clear();
    for (NavigatorRoute* route : routes) {
        route->_active = false;
        route->complete(QVariant());
        route->markDisposed();
    }
    for (QObject* child : children()) {
        if (auto* route = qobject_cast<NavigatorRoute*>(child)) {
            route->complete(QVariant());
            route->markDisposed();
        }
    }
}

void Navigator::addObserver(NavigatorObserver* observer) {
    if (observer && !_observers.contains(observer))
        _observers.append(observer);
}

void Navigator::removeObserver(NavigatorObserver* observer) {
    _observers.removeAll(observer);
}

void Navigator::attach(NavigatorRoute* route) {
    route->setParent(this);
    route->_navigator = this;
    route->_active = true;
    route->_focusBefore = QApplication::focusWidget();
    if (!route->_widget) {
        route->_widget = route->buildWidget(this);
        if (route->_widget) {
            route->_widget->setGeometry(rect());
            route->_widget->setProperty(navigatorUnmountedProperty, false);
        }
    }
}

QFuture<QVariant> Navigator::push(NavigatorRoute* route) {
    Q_ASSERT(route && !route->_active && !route->_disposed);
    NavigatorRoute* previous = topRoute();
    attach(route);
    _routes.append(route);
    updateSurfaces();
    if (route->hasTransition() && route->_widget) {
        route->_progress = 0;
        route->_transitionApply(route->_widget, 0);
        runTransition(route, 1.0, {});
    }
    if (route->isPopup() && route->_widget && isVisible())
        route->_widget->setFocus(Qt::PopupFocusReason);
    QFuture<QVariant> popped = route->popped();
    const QList<NavigatorObserver*> observers = _observers;
    for (NavigatorObserver* observer : observers)
        observer->didPush(route, previous);
    Q_EMIT routesChanged();
    return popped;
}

bool Navigator::pop(const QVariant& result) {
    NavigatorRoute* route = topRoute();
    if (!route)
        return false;
    QPointer<NavigatorRoute> guard(route);
    if (!route->didPop(result) || !guard || !route->_active)
        return false;
    _routes.removeAll(route);
    leave(route, result, true);
    NavigatorRoute* previous = topRoute();
    const QList<NavigatorObserver*> observers = _observers;
    for (NavigatorObserver* observer : observers)
        observer->didPop(route, previous);
    Q_EMIT routesChanged();
    return true;
}

bool Navigator::maybePop(const QVariant& result) {
    NavigatorRoute* route = topRoute();
    if (!route || !route->willPop())
        return false;
    return pop(result);
}

void Navigator::removeRoute(NavigatorRoute* route, const QVariant& result) {
    const qsizetype at = _routes.indexOf(route);
    if (at < 0)
        return;
    _routes.removeAt(at);
    NavigatorRoute* previous = at > 0 ? _routes.value(at - 1) : nullptr;
    leave(route, result, false);
    const QList<NavigatorObserver*> observers = _observers;
    for (NavigatorObserver* observer : observers)
        observer->didRemove(route, previous);
    Q_EMIT routesChanged();
}

void Navigator::replace(NavigatorRoute* oldRoute, NavigatorRoute* newRoute) {
    const qsizetype at = _routes.indexOf(oldRoute);
    if (at < 0 || !newRoute)
        return;
    attach(newRoute);
    _routes[at] = newRoute;
    leave(oldRoute, QVariant(), false);
    const QList<NavigatorObserver*> observers = _observers;
    for (NavigatorObserver* observer : observers)
        observer->didReplace(newRoute, oldRoute);
    Q_EMIT routesChanged();
}

bool Navigator::hasPopup() const {
    return std::any_of(_routes.begin(), _routes.end(), [](NavigatorRoute* r) { return r->isPopup(); });
}

void Navigator::leave(NavigatorRoute* route, const QVariant& result, bool animate) {
    route->_active = false;
    restoreFocus(route);
    route->complete(result);
    QPointer<NavigatorRoute> guard(route);
    if (animate && route->hasTransition() && route->_widget) {
        runTransition(route, 0.0, [this, guard] {
            if (guard)
                dispose(guard);
        });
    } else {
        if (route->_animation) {
            route->_animation->stop();
            route->_animation->deleteLater();
            route->_animation = nullptr;
        }
        if (route->_widget)
            route->_widget->hide();
        QMetaObject::invokeMethod(
            this,
            [this, guard] {
                if (guard)
                    dispose(guard);
            },
            Qt::QueuedConnection);
    }
    updateSurfaces();
}

void Navigator::dispose(NavigatorRoute* route) {
    if (route->_disposed)
        return;
    if (route->_animation) {
        route->_animation->stop();
        route->_animation->deleteLater();
    }
    if (route->_widget) {
        route->_widget->hide();
        route->_widget->deleteLater();
    }
    route->markDisposed();
    route->deleteLater();
}

void Navigator::runTransition(NavigatorRoute* route, qreal to, std::function<void()> done) {
    if (route->_animation) {
        route->_animation->stop();
        route->_animation->deleteLater();
    }
    auto* animation = new QVariantAnimation(route);
    animation->setStartValue(route->_progress);
    animation->setEndValue(to);
    const qreal distance = std::abs(to - route->_progress);
    animation->setDuration(
        static_cast<int>(static_cast<qreal>(route->_transitionDuration.count()) * distance));
    QPointer<NavigatorRoute> guard(route);
    connect(animation, &QVariantAnimation::valueChanged, route, [guard](const QVariant& value) {
        if (!guard || !guard->_widget)
            return;
        guard->_progress = value.toReal();
        guard->_transitionApply(guard->_widget, guard->_progress);
    });
    connect(animation, &QVariantAnimation::finished, route, [this, guard, animation, done = std::move(done)] {
        if (guard && guard->_animation == animation)
            guard->_animation = nullptr;
        animation->deleteLater();
        // Never inside the push or pop that started the transition.
        if (done)
            QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
    });
    route->_animation = animation;
    animation->start();
    if (!_tickersEnabled)
        animation->pause();
}

void Navigator::finishExit(NavigatorRoute* route) {
    if (!route || route->_active || route->_disposed || route->parent() != this)
        return;
    if (route->_animation) {
        route->_animation->stop();
        route->_progress = 0;
    }
    dispose(route);
}

void Navigator::setTickersEnabled(bool enabled) {
    if (_tickersEnabled == enabled)
        return;
    _tickersEnabled = enabled;
    for (QObject* child : children()) {
        auto* route = qobject_cast<NavigatorRoute*>(child);
        if (!route || !route->_animation)
            continue;
        if (enabled && route->_animation->state() == QAbstractAnimation::Paused)
            route->_animation->resume();
        else if (!enabled && route->_animation->state() == QAbstractAnimation::Running)
            route->_animation->pause();
    }
}

void Navigator::updateSurfaces() {
    qsizetype lastPage = -1;
    for (qsizetype i = _routes.size() - 1; i >= 0; --i) {
        if (!_routes[i]->isPopup()) {
            lastPage = i;
            break;
        }
    }
    for (qsizetype i = 0; i < _routes.size(); ++i) {
        QWidget* surface = _routes[i]->_widget;
        if (!surface)
            continue;
        if (i < lastPage) {
            surface->hide();
        } else {
            surface->setGeometry(rect());
            surface->show();
            surface->raise();
        }
    }
    // Routes still running their exit stay above until they are disposed.
    for (QObject* child : children()) {
        auto* route = qobject_cast<NavigatorRoute*>(child);
        if (route && !route->_active && !route->_disposed && route->_animation && route->_widget)
            route->_widget->raise();
    }
}

void Navigator::restoreFocus(NavigatorRoute* route) {
    QWidget* surface = route->_widget;
    QWidget* focus = QApplication::focusWidget();
    const bool focusInside = surface && focus && (focus == surface || surface->isAncestorOf(focus));
    if (surface && focusInside)
        surface->clearFocus();
    if ((focusInside || !focus) && route->_focusBefore && isWidgetMounted(route->_focusBefore) &&
        route->_focusBefore->isVisible())
        route->_focusBefore->setFocus(Qt::OtherFocusReason);
}

void Navigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QObject* child : children()) {
        auto* route = qobject_cast<NavigatorRoute*>(child);
        if (route && route->_widget)
            route->_widget->setGeometry(rect());
    }
}

Navigator* Navigator::of(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(w)))
            return navigator;
    }
    return nullptr;
}

Navigator* Navigator::rootOf(const QWidget* context) {
    Navigator* found = nullptr;
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(w)))
            found = navigator;
    }
    return found;
}
