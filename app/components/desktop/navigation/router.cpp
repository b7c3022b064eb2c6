#include "components/desktop/navigation/router.h"

#include "components/desktop/navigation/desktop_workspace.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "utils/app_scope.h"
#include "utils/errors.h"

#include <QLabel>
#include <QPromise>
#include <QVBoxLayout>

namespace {

const QString routerShellKey = QStringLiteral("shell");

QString routerFrameKey(const RouteDefinition* frame) {
    return QStringLiteral("frame:") + frame->screen;
}

// The page routes of a navigator, bottom first.
QList<PageRoute*> routerPages(Navigator* navigator) {
    QList<PageRoute*> pages;
    for (NavigatorRoute* r : navigator->routes()) {
        if (auto* page = qobject_cast<PageRoute*>(r))
            pages << page;
    }
    return pages;
}

// The location a navigator's top page shows (a frame page: its inner navigator's).
QString routerTopLocation(Navigator* navigator, Navigator* inner) {
    if (!navigator)
        return {};
    const QList<PageRoute*> pages = routerPages(navigator);
    if (pages.isEmpty())
        return {};
    PageRoute* top = pages.last();
    if (top->pageKey().startsWith(QStringLiteral("frame:")) && inner) {
        const QList<PageRoute*> innerPages = routerPages(inner);
        return innerPages.isEmpty() ? QString() : innerPages.last()->name();
    }
    return top->name();
}

QFuture<QVariant> routerFailed(const QString& message) {
    QPromise<QVariant> promise;
    QFuture<QVariant> future = promise.future();
    promise.start();
    promise.setException(std::make_exception_ptr(StateError(message)));
    promise.finish();
    return future;
}

}  // namespace

// ---- DesktopWorkspaceContainer -----------------------------------------------------

DesktopWorkspaceContainer::DesktopWorkspaceContainer(AppRouter& router, QWidget* parent)
    : QStackedWidget(parent), _router(router) {
    setObjectName(QStringLiteral("desktopWorkspaceContainer"));
    const auto& branches = router.table().branches;
    for (size_t i = 0; i < branches.size(); ++i) {
        const QString& rootPath = branches[i].rootPath;
        NavigatorKey* key = router.branchNavigatorKey(rootPath);
        auto* scope = new DesktopWorkspaceScope(this);
        scope->setObjectName(QStringLiteral("branch:") + rootPath);
        auto* navigator = new Navigator(scope, key);
        navigator->addObserver(router.session().branchObserver(rootPath, key));
        scope->setChild(navigator);
        addWidget(scope);
        _scopes.push_back(scope);
        _navigators.push_back(navigator);
        router.watchBranchNavigator(navigator);
    }
    connect(&router.session(), &DesktopWorkspaceSession::changed, this, &DesktopWorkspaceContainer::refresh);
}

Navigator* DesktopWorkspaceContainer::branchNavigator(int index) const {
    return index >= 0 && static_cast<size_t>(index) < _navigators.size() ? _navigators[index] : nullptr;
}

DesktopWorkspaceScope* DesktopWorkspaceContainer::branchScope(int index) const {
    return index >= 0 && static_cast<size_t>(index) < _scopes.size() ? _scopes[index] : nullptr;
}

void DesktopWorkspaceContainer::refresh() {
    const int current = _router.currentBranchIndex();
    const auto& branches = _router.table().branches;
    for (size_t i = 0; i < _scopes.size(); ++i) {
        const QString& rootPath = branches[i].rootPath;
        const bool active = static_cast<int>(i) == current;
        DesktopWorkspaceOwner* owner =
            _router.session().owner(rootPath, _router.branchNavigatorKey(rootPath));
        owner->setActive(active);
        _scopes[i]->setOwner(owner);
        _navigators[i]->setTickersEnabled(active);
    }
    if (current >= 0 && current < count())
        setCurrentIndex(current);
}

// ---- AppRouter ---------------------------------------------------------------------

AppRouter::AppRouter(DesktopWorkspaceSession& session, const AppRouteTable& table, QObject* parent)
    : QObject(parent), _session(session), _table(table) {}

AppRouter::~AppRouter() = default;

void AppRouter::setRedirectContextProvider(std::function<RouteRedirectContext()> provider) {
    _redirectContextProvider = std::move(provider);
}

RouteRedirectContext AppRouter::redirectContext() const {
    if (_redirectContextProvider)
        return _redirectContextProvider();
    RouteRedirectContext context;
    context.rootMounted = _rootKey.isMounted();
    if (BlocProvider* provider = BlocProvider::instance()) {
        const auto& resources = provider->userDetailBLoC().value().resources;
        if (resources)
            context.rights = QSet<QString>(resources->begin(), resources->end());
    }
    return context;
}

Navigator* AppRouter::createRootNavigator(QWidget* parent) {
    if (Navigator* existing = rootNavigator())
        return existing;
    auto* navigator = new Navigator(parent, &_rootKey);
    navigator->addObserver(_session.rootObserver());
    go(QStringLiteral("/"));
    return navigator;
}

QString AppRouter::branchRootPath(int index) const {
    return index >= 0 && static_cast<size_t>(index) < _table.branches.size() ? _table.branches[index].rootPath
                                                                             : QString();
}

NavigatorKey* AppRouter::branchNavigatorKey(const QString& rootPath) {
    auto& slot = _workspaceKeys[rootPath];
    if (!slot)
        slot = std::make_unique<NavigatorKey>(rootPath);
    return slot.get();
}

QString AppRouter::branchLocation(int index) const {
    if (!_container)
        return {};
    auto frame = _frameNavigators.find(index);
    return routerTopLocation(_container->branchNavigator(index),
                             frame == _frameNavigators.end() ? nullptr : frame->second.data());
}

void AppRouter::showError(const QString& location, const QString& error) {
    auto* route = new PageRoute(
        location,
        [location, error](QWidget* parent) -> QWidget* {
            auto* page = new QWidget(parent);
            page->setObjectName(QStringLiteral("routerErrorPage"));
            auto* layout = new QVBoxLayout(page);
            auto* text = new QLabel(QStringLiteral("页面不存在：") + location, page);
            text->setObjectName(QStringLiteral("routerErrorText"));
            layout->addStretch(1);
            layout->addWidget(text, 0, Qt::AlignCenter);
            if (!error.isEmpty()) {
                auto* detail = new QLabel(error, page);
                detail->setObjectName(QStringLiteral("routerErrorDetail"));
                layout->addWidget(detail, 0, Qt::AlignCenter);
            }
            layout->addStretch(1);
            return page;
        },
        QStringLiteral("error:") + location);
    replaceRootWith(route);
    _location = location;
    Q_EMIT locationChanged();
}

void AppRouter::replaceRootWith(NavigatorRoute* route) {
    Navigator* root = rootNavigator();
    if (!root) {
        delete route;
        return;
    }
    const QList<NavigatorRoute*> old = root->routes();
    root->push(route);
    for (qsizetype i = old.size() - 1; i >= 0; --i)
        root->removeRoute(old[i]);
}

void AppRouter::go(const QString& location, const QVariant& extra) {
    const RouteResolution resolution = AppRoutes::resolve(_table, location, redirectContext());
    if (!resolution.error.isEmpty() || resolution.match.kind == RouteMatch::Kind::none) {
        showError(resolution.location, resolution.error);
        return;
    }
    if (resolution.match.kind == RouteMatch::Kind::login) {
        Navigator* root = rootNavigator();
        const QList<PageRoute*> pages = root ? routerPages(root) : QList<PageRoute*>();
        const bool onlyLogin = root && root->routes().size() == 1 && pages.size() == 1 &&
                               pages.first()->pageKey() == QStringLiteral("/");
        if (!onlyLogin) {
            const RouteDefinition* login = resolution.match.leaf();
            const QString loc = resolution.location;
            replaceRootWith(new PageRoute(
                loc,
                [this, login, loc, extra](QWidget* parent) {
                    RoutePageContext context{loc,   login->path, login->screen, login->arguments,
                                             extra, nullptr};
                    return _screens.build(context, parent);
                },
                QStringLiteral("/"), extra));
        }
        _location = resolution.location;
        Q_EMIT locationChanged();
        return;
    }
    ensureShell();
    const int index = resolution.match.branchIndex;
    applyBranchLocation(index, resolution, extra);
    setCurrentIndex(index);
    _location = resolution.location;
    Q_EMIT locationChanged();
}

void AppRouter::ensureShell() {
    Navigator* root = rootNavigator();
    if (!root)
        throw StateError(QStringLiteral("The router has no root navigator"));
    if (_container) {
        const QList<PageRoute*> pages = routerPages(root);
        if (!pages.isEmpty() && pages.first()->pageKey() == routerShellKey)
            return;
    }
    auto* route = new PageRoute(
        QStringLiteral("shell"),
        [this](QWidget* parent) -> QWidget* {
            auto* container = new DesktopWorkspaceContainer(*this, nullptr);
            _container = container;
            connect(container, &QObject::destroyed, this, [this] { shellGone(); });
            QWidget* page = nullptr;
            if (_shellPageFactory)
                page = _shellPageFactory(*this, container, parent);
            if (!page) {
                page = new QWidget(parent);
                page->setObjectName(QStringLiteral("shellPage"));
                auto* layout = new QVBoxLayout(page);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(container);
            }
            return page;
        },
        routerShellKey);
    replaceRootWith(route);
}

void AppRouter::shellGone() {
    _container = nullptr;
    _frameNavigators.clear();
}

void AppRouter::watchBranchNavigator(Navigator* navigator) {
    connect(navigator, &Navigator::routesChanged, this, [this] { updateLocation(); });
}

PageRoute* AppRouter::makeLeafRoute(const RouteResolution& resolution, const QVariant& extra) {
    const RouteDefinition* leaf = resolution.match.leaf();
    const QString loc = resolution.location;
    return new PageRoute(
        loc,
        [this, leaf, loc, extra](QWidget* parent) -> QWidget* {
            RoutePageContext context{loc, leaf->path, leaf->screen, leaf->arguments, extra, nullptr};
            // Branch pages hand their owner to the controls inside them.
            DesktopWorkspaceControls* controls = DesktopWorkspaceControls::forPage(parent);
            controls->setChild(_screens.build(context, controls));
            return controls;
        },
        loc, extra);
}

PageRoute* AppRouter::makeFrameRoute(int index, const RouteDefinition* frame,
                                     const RouteResolution& resolution) {
    const QString loc = resolution.location;
    return new PageRoute(
        loc,
        [this, index, frame, loc](QWidget* parent) -> QWidget* {
            DesktopWorkspaceControls* controls = DesktopWorkspaceControls::forPage(parent);
            auto* inner = new Navigator(controls);
            inner->setObjectName(QStringLiteral("frameNavigator:") + frame->screen);
            _frameNavigators[index] = inner;
            connect(inner, &Navigator::routesChanged, this, [this] { updateLocation(); });
            RoutePageContext context{loc, QString(), frame->screen, frame->arguments, QVariant(), inner};
            QWidget* page = _screens.build(context, controls);
            if (inner->parentWidget() == controls && page != inner) {
                // The frame page did not take its navigator: keep it rather than lose it.
                inner->setParent(page);
            }
            controls->setChild(page);
            return controls;
        },
        routerFrameKey(frame));
}

void AppRouter::reconcile(Navigator* navigator, const QString& key, const std::function<PageRoute*()>& make) {
    const QList<NavigatorRoute*> routes = navigator->routes();
    qsizetype keep = -1;
    for (qsizetype i = 0; i < routes.size(); ++i) {
        auto* page = qobject_cast<PageRoute*>(routes[i]);
        if (page && page->pageKey() == key) {
            keep = i;
            break;
        }
    }
    if (keep < 0)
        navigator->push(make());
    // Every other page goes, with the popups that stand above it; popups above the kept
    // page stay.
    const QList<NavigatorRoute*> now = navigator->routes();
    bool aboveRemoved = false;
    for (NavigatorRoute* route : now) {
        auto* page = qobject_cast<PageRoute*>(route);
        const bool wanted = page && page->pageKey() == key;
        if (page)
            aboveRemoved = !wanted;
        if (wanted)
            continue;
        if (page || aboveRemoved)
            navigator->removeRoute(route);
    }
}

void AppRouter::applyBranchLocation(int index, const RouteResolution& resolution, const QVariant& extra) {
    Navigator* navigator = _container ? _container->branchNavigator(index) : nullptr;
    if (!navigator)
        return;
    const RouteDefinition* frame = resolution.match.frame();
    if (!frame) {
        reconcile(navigator, resolution.location, [&] { return makeLeafRoute(resolution, extra); });
        return;
    }
    reconcile(navigator, routerFrameKey(frame), [&] { return makeFrameRoute(index, frame, resolution); });
    Navigator* inner = _frameNavigators[index];
    if (inner)
        reconcile(inner, resolution.location, [&] { return makeLeafRoute(resolution, extra); });
}

void AppRouter::setCurrentIndex(int index) {
    _currentIndex = index;
    if (_container)
        _container->refresh();
}

void AppRouter::goBranch(int index) {
    if (index < 0 || static_cast<size_t>(index) >= _table.branches.size())
        return;
    const QString remembered = branchLocation(index);
    if (!_container || remembered.isEmpty()) {
        go(AppRoutes::defaultLocation(_table.branches[index]));
        return;
    }
    setCurrentIndex(index);
    _location = remembered;
    Q_EMIT locationChanged();
}

void AppRouter::updateLocation() {
    if (!_container)
        return;
    const QString current = branchLocation(_currentIndex);
    if (current.isEmpty() || current == _location)
        return;
    if (AppRoutes::pathOf(_location) == QStringLiteral("/"))
        return;
    _location = current;
    Q_EMIT locationChanged();
}

QFuture<QVariant> AppRouter::push(const QString& location, const QVariant& extra) {
    const RouteResolution resolution = AppRoutes::resolve(_table, location, redirectContext());
    if (resolution.match.kind != RouteMatch::Kind::shell || !_container) {
        go(location, extra);
        return routerFailed(QStringLiteral("Cannot push ") + location);
    }
    const int index = resolution.match.branchIndex;
    Navigator* navigator = _container->branchNavigator(index);
    if (routerPages(navigator).isEmpty()) {
        // A branch without a stack gets its location the ordinary way.
        go(location, extra);
        return routerFailed(QStringLiteral("Cannot push onto an empty branch: ") + location);
    }
    const RouteDefinition* frame = resolution.match.frame();
    Navigator* target = navigator;
    if (frame) {
        const QList<PageRoute*> pages = routerPages(navigator);
        Navigator* inner = _frameNavigators[index];
        if (pages.last()->pageKey() != routerFrameKey(frame) || !inner) {
            go(location, extra);
            return routerFailed(QStringLiteral("Cannot push outside its frame: ") + location);
        }
        target = inner;
    }
    setCurrentIndex(index);
    PageRoute* route = makeLeafRoute(resolution, extra);
    QFuture<QVariant> popped = target->push(route);
    _location = resolution.location;
    Q_EMIT locationChanged();
    return popped;
}

bool AppRouter::canPop() const {
    Navigator* root = rootNavigator();
    if (root && routerPages(root).size() > 1)
        return true;
    if (!_container)
        return false;
    Navigator* branch = _container->branchNavigator(_currentIndex);
    if (branch && routerPages(branch).size() > 1)
        return true;
    auto frame = _frameNavigators.find(_currentIndex);
    if (frame != _frameNavigators.end() && frame->second && branch) {
        const QList<PageRoute*> pages = routerPages(branch);
        if (!pages.isEmpty() && pages.last()->pageKey().startsWith(QStringLiteral("frame:")))
            return routerPages(frame->second).size() > 1;
    }
    return false;
}

void AppRouter::pop(const QVariant& result) {
    Navigator* root = rootNavigator();
    if (root && root->routes().size() > 1) {
        root->pop(result);
        return;
    }
    if (!_container)
        return;
    Navigator* branch = _container->branchNavigator(_currentIndex);
    if (!branch)
        return;
    auto frame = _frameNavigators.find(_currentIndex);
    const QList<PageRoute*> pages = routerPages(branch);
    const bool frameOnTop = !pages.isEmpty() && branch->topRoute() == pages.last() &&
                            pages.last()->pageKey().startsWith(QStringLiteral("frame:"));
    if (frameOnTop && frame != _frameNavigators.end() && frame->second && frame->second->canPop()) {
        frame->second->pop(result);
        return;
    }
    if (branch->canPop())
        branch->pop(result);
}

// ---- the app's instances and route functions ---------------------------------------

// The workspace session and router belong to the installed app scope (the router first
// goes, then the session it refers to).
DesktopWorkspaceSession& desktopWorkspaceSession() {
    return AppScope::require().service<DesktopWorkspaceSession>();
}

AppRouter& router() {
    DesktopWorkspaceSession& session = desktopWorkspaceSession();
    return AppScope::require().service<AppRouter>(
        [&session] { return std::make_unique<AppRouter>(session); });
}

NavigatorKey& rootNavigatorKey() {
    return router().rootNavigatorKey();
}

QFuture<QVariant> showModalDialog(QWidget* context, ContentBuilder builder, bool barrierDismissible) {
    Navigator* root = Navigator::rootOf(context);
    if (!root || !isWidgetMounted(context))
        return routerFailed(QStringLiteral("No navigator to show a dialog on"));
    return root->push(new PopupRoute(QStringLiteral("dialog"), std::move(builder), barrierDismissible));
}

QFuture<QVariant> showDialogOrPage(QWidget* context, ContentBuilder builder) {
    return showModalDialog(context, std::move(builder), true);
}

QFuture<QVariant> pushMaterialPage(QWidget* context, ContentBuilder page) {
    Navigator* root = Navigator::rootOf(context);
    if (!root || !isWidgetMounted(context))
        return routerFailed(QStringLiteral("No navigator to push a page on"));
    return root->push(new PageRoute(QStringLiteral("materialPage"), std::move(page)));
}
