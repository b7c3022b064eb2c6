#pragma once

#include <QColor>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

class Navigator;
class QVariantAnimation;
template <class T>
class QPromise;

// Whether a widget is still part of the screen: it exists and neither it nor an ancestor
// belongs to a route that has left its navigator (such widgets wait for deferred deletion).
// Asynchronous screen steps check this, through a QPointer, after every awaited step.
bool isWidgetMounted(const QWidget* widget);
bool isWidgetMounted(const QPointer<QWidget>& widget);

// One entry of a navigator's stack. Page routes fill the navigator's area; popup routes
// (dialogs, menus, drop-down lists) stand over the page below them. A route belongs to
// one navigator from push to disposal; its `popped` future completes when it leaves the
// stack, with the value it was popped or removed with (an invalid QVariant for none).
class NavigatorRoute : public QObject {
    Q_OBJECT
public:
    ~NavigatorRoute() override;

    const QString& name() const { return _name; }
    virtual bool isPopup() const = 0;

    // The navigator while the route is on its stack.
    Navigator* navigator() const { return _active ? _navigator.data() : nullptr; }
    // The navigator the route was pushed on, also while its exit runs.
    Navigator* hostNavigator() const { return _navigator.data(); }
    bool isActive() const { return _active; }
    bool isCurrent() const;
    bool isDisposed() const { return _disposed; }
    // The route's surface on the navigator; null before the push and for popups that
    // draw nothing of their own (a combo box's list).
    QWidget* widget() const { return _widget; }
    QFuture<QVariant> popped() const;

    // A transition run on push (progress 0 to 1) and, when the route is popped, backwards
    // to 0 before the route is disposed. Without one the route comes and goes at once.
    using TransitionApplier = std::function<void(QWidget* surface, qreal progress)>;
    void setTransition(std::chrono::milliseconds duration, TransitionApplier apply);
    bool hasTransition() const {
        return _transitionDuration.count() > 0 && static_cast<bool>(_transitionApply);
    }
    // Whether the route has left the stack and its exit transition still runs.
    bool isExiting() const;
    // 0 (out) to 1 (fully in).
    qreal transitionProgress() const { return _progress; }

Q_SIGNALS:
    // The route has left for good: its exit is over and its surface is going away.
    void disposed();

protected:
    explicit NavigatorRoute(QString name, QObject* parent = nullptr);

    virtual QWidget* buildWidget(QWidget* parent) = 0;
    // Asked by Navigator::maybePop (barrier, Escape, back): false keeps the route.
    virtual bool willPop() const { return true; }
    // Called by Navigator::pop before the route leaves; false refuses the pop.
    virtual bool didPop(const QVariant& result) {
        Q_UNUSED(result);
        return true;
    }
    // The route has left the stack with `result` (popped or removed).
    virtual void didComplete(const QVariant& result) { Q_UNUSED(result); }

private:
    friend class Navigator;
    void complete(const QVariant& result);
    void markDisposed();

    QString _name;
    QPointer<Navigator> _navigator;
    QPointer<QWidget> _widget;
    QPointer<QWidget> _focusBefore;
    bool _active = false;
    bool _completed = false;
    bool _disposed = false;
    std::shared_ptr<QPromise<QVariant>> _promise;
    std::chrono::milliseconds _transitionDuration{0};
    TransitionApplier _transitionApply;
    qreal _progress = 1.0;
    QPointer<QVariantAnimation> _animation;
};

// A full-area page. `pageKey` identifies the page when the router rebuilds a stack from a
// location: a page whose key is still wanted is kept with its state.
class PageRoute : public NavigatorRoute {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(QWidget* parent)>;
    PageRoute(QString name, Builder builder, QString pageKey = {}, QVariant extra = {});

    bool isPopup() const override { return false; }
    const QString& pageKey() const { return _pageKey; }
    const QVariant& extra() const { return _extra; }

protected:
    QWidget* buildWidget(QWidget* parent) override;

private:
    Builder _builder;
    QString _pageKey;
    QVariant _extra;
};

// Black with alpha 138 of 255: the barrier behind modal dialogs.
QColor modalBarrierColor();

// A modal popup over its navigator's area: a barrier in `barrierColor` (none when
// transparent) and the built content centred in it, scrolling when taller than the area.
// Without a builder the route draws nothing (it stands for a list that shows itself).
class PopupRoute : public NavigatorRoute {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(QWidget* parent)>;
    PopupRoute(QString name, Builder builder, bool barrierDismissible = true,
               QColor barrierColor = modalBarrierColor());

    bool isPopup() const override { return true; }
    bool barrierDismissible() const { return _barrierDismissible; }
    QColor barrierColor() const { return _barrierColor; }
    // The built content (inside the surface); null before the push.
    QWidget* content() const { return _content; }

    // The surface calls these; routes override them to veto or react.
    virtual void barrierTapped();
    // Escape that nothing inside handled: true when consumed. By default a dismissible
    // route closes as a barrier click would.
    virtual bool escapePressed(bool autoRepeat);

protected:
    QWidget* buildWidget(QWidget* parent) override;

private:
    Builder _builder;
    bool _barrierDismissible;
    QColor _barrierColor;
    QPointer<QWidget> _content;
};

// Reports the changes of one navigator's stack, in the order they happen.
class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(NavigatorRoute* route, NavigatorRoute* previous) {
        Q_UNUSED(route);
        Q_UNUSED(previous);
    }
    virtual void didPop(NavigatorRoute* route, NavigatorRoute* previous) {
        Q_UNUSED(route);
        Q_UNUSED(previous);
    }
    virtual void didRemove(NavigatorRoute* route, NavigatorRoute* previous) {
        Q_UNUSED(route);
        Q_UNUSED(previous);
    }
    virtual void didReplace(NavigatorRoute* newRoute, NavigatorRoute* oldRoute) {
        Q_UNUSED(newRoute);
        Q_UNUSED(oldRoute);
    }
};

// A stable name for "the navigator of this branch" that outlives the navigator widget:
// the shell makes the navigators anew after each sign-in, the keys live for the run.
class NavigatorKey {
public:
    explicit NavigatorKey(QString label = {}) : _label(std::move(label)) {}
    NavigatorKey(const NavigatorKey&) = delete;
    NavigatorKey& operator=(const NavigatorKey&) = delete;

    const QString& label() const { return _label; }
    Navigator* currentNavigator() const { return _navigator.data(); }
    // A navigator is bound and still on screen.
    bool isMounted() const;

private:
    friend class Navigator;
    QString _label;
    QPointer<Navigator> _navigator;
};

// A stack of routes on one area of the screen. The top page route is shown and the pages
// below it are kept, hidden, with their state; popup routes above the top page are drawn
// over it, each over the last. Every push, pop, removal and replacement is reported to the
// observers as it happens; removed routes are disposed after the current event.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr, NavigatorKey* key = nullptr);
    ~Navigator() override;

    NavigatorKey* key() const { return _key; }

    void addObserver(NavigatorObserver* observer);
    void removeObserver(NavigatorObserver* observer);

    // Takes the route, shows it on top and answers its `popped` future.
    QFuture<QVariant> push(NavigatorRoute* route);
    // Pops the top route unless it refuses (didPop). True when it left.
    bool pop(const QVariant& result = {});
    // As pop, but first asks the top route whether it may go (willPop).
    bool maybePop(const QVariant& result = {});
    bool canPop() const { return _routes.size() > 1; }
    // Removes a route wherever it stands, at once and without its exit transition.
    void removeRoute(NavigatorRoute* route, const QVariant& result = {});
    // Puts `newRoute` in the place of `oldRoute`.
    void replace(NavigatorRoute* oldRoute, NavigatorRoute* newRoute);

    const QList<NavigatorRoute*>& routes() const { return _routes; }
    NavigatorRoute* topRoute() const { return _routes.isEmpty() ? nullptr : _routes.last(); }
    bool hasPopup() const;

    // Hidden branches run no animations: a paused exit transition waits until the
    // navigator is shown again, or until finishExit ends it.
    void setTickersEnabled(bool enabled);
    bool tickersEnabled() const { return _tickersEnabled; }
    // Ends a running exit transition of a route that has left the stack at once.
    void finishExit(NavigatorRoute* route);

    // The nearest navigator around `context` (itself included), or null.
    static Navigator* of(const QWidget* context);
    // The outermost navigator around `context`, or null.
    static Navigator* rootOf(const QWidget* context);

Q_SIGNALS:
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void attach(NavigatorRoute* route);
    void leave(NavigatorRoute* route, const QVariant& result, bool animate);
    void dispose(NavigatorRoute* route);
    void runTransition(NavigatorRoute* route, qreal to, std::function<void()> done);
    void updateSurfaces();
    void restoreFocus(NavigatorRoute* route);

    NavigatorKey* _key = nullptr;
    QList<NavigatorRoute*> _routes;
    QList<NavigatorObserver*> _observers;
    bool _tickersEnabled = true;
};
