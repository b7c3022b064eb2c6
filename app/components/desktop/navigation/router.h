#pragma once

#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_table.h"
#include "components/desktop/navigation/route_page_registry.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class AppRouter;
class DesktopWorkspaceScope;
class DesktopWorkspaceSession;

// The shell's branch area: one navigator per branch in a workspace scope, all built, only
// the current one visible. Every rebuild tells each branch owner whether it is shown.
class DesktopWorkspaceContainer : public QStackedWidget {
    Q_OBJECT
public:
    DesktopWorkspaceContainer(AppRouter& router, QWidget* parent = nullptr);

    Navigator* branchNavigator(int index) const;
    DesktopWorkspaceScope* branchScope(int index) const;
    // Makes or finds each owner, sets who is active and shows the current branch.
    void refresh();

private:
    AppRouter& _router;
    std::vector<DesktopWorkspaceScope*> _scopes;
    std::vector<Navigator*> _navigators;
};

// The app's router: locations, the login route "/" and the home shell with its branches.
// It owns the root navigator (the login page or the shell, and everything shown above the
// whole app) and, while the shell stands, one navigator per branch.
class AppRouter : public QObject {
    Q_OBJECT
public:
    // Builds the shell page around the branch container (the home page).
    using ShellPageFactory =
        std::function<QWidget*(AppRouter& router, DesktopWorkspaceContainer* container, QWidget* parent)>;

    AppRouter(DesktopWorkspaceSession& session, const AppRouteTable& table = AppRoutes::table(),
              QObject* parent = nullptr);
    ~AppRouter() override;

    DesktopWorkspaceSession& session() const { return _session; }
    // The screens this router shows, registered at start-up.
    RoutePageRegistry& screens() { return _screens; }
    const RoutePageRegistry& screens() const { return _screens; }
    const AppRouteTable& table() const { return _table; }

    void setShellPageFactory(ShellPageFactory factory) { _shellPageFactory = std::move(factory); }
    // What the "/agent" redirect reads; by default the root navigator and the signed-in
    // user's rights.
    void setRedirectContextProvider(std::function<RouteRedirectContext()> provider);

    // The root navigator, made once; it starts at "/".
    Navigator* createRootNavigator(QWidget* parent);
    Navigator* rootNavigator() const { return _rootKey.currentNavigator(); }
    NavigatorKey& rootNavigatorKey() { return _rootKey; }

    // The current location ("/" before anything else).
    const QString& location() const { return _location; }
    QString path() const { return AppRoutes::pathOf(_location); }

    // Shows the location: its branch's page stack is rebuilt to match it.
    void go(const QString& location, const QVariant& extra = {});
    // Shows the location's page above the current page of its branch; the future gives
    // the value the page was popped with.
    QFuture<QVariant> push(const QString& location, const QVariant& extra = {});
    // A page stands above the first page of the current stack.
    bool canPop() const;
    // Removes the top page (the router's back step).
    void pop(const QVariant& result = {});

    // ---- the shell
    bool shellBuilt() const { return _container != nullptr; }
    DesktopWorkspaceContainer* branchContainer() const { return _container.data(); }
    int currentBranchIndex() const { return _currentIndex; }
    // The branch's last location when it has one, else its default location.
    void goBranch(int index);
    // The root path of a branch and its navigator key (made once per run).
    QString branchRootPath(int index) const;
    NavigatorKey* branchNavigatorKey(const QString& rootPath);
    // The location a branch shows now; empty before its first visit.
    QString branchLocation(int index) const;
    std::optional<int> mainShellBranchIndexForPath(const QString& path) const {
        return AppRoutes::mainShellBranchIndexForPath(_table, path);
    }

Q_SIGNALS:
    void locationChanged();

private:
    friend class DesktopWorkspaceContainer;
    RouteRedirectContext redirectContext() const;
    void showError(const QString& location, const QString& error);
    void ensureShell();
    void replaceRootWith(NavigatorRoute* route);
    void applyBranchLocation(int index, const RouteResolution& resolution, const QVariant& extra);
    PageRoute* makeLeafRoute(const RouteResolution& resolution, const QVariant& extra);
    PageRoute* makeFrameRoute(int index, const RouteDefinition* frame, const RouteResolution& resolution);
    void reconcile(Navigator* navigator, const QString& key, const std::function<PageRoute*()>& make);
    void setCurrentIndex(int index);
    void updateLocation();
    void shellGone();
    void watchBranchNavigator(Navigator* navigator);

    DesktopWorkspaceSession& _session;
    const AppRouteTable& _table;
    RoutePageRegistry _screens;
    NavigatorKey _rootKey{QStringLiteral("root")};
    std::map<QString, std::unique_ptr<NavigatorKey>> _workspaceKeys;
    std::function<RouteRedirectContext()> _redirectContextProvider;
    ShellPageFactory _shellPageFactory;
    QString _location = QStringLiteral("/");
    QPointer<DesktopWorkspaceContainer> _container;
    std::map<int, QPointer<Navigator>> _frameNavigators;
    int _currentIndex = 0;
};

// The app scope's one workspace session and router, made on first use.
DesktopWorkspaceSession& desktopWorkspaceSession();
AppRouter& router();
NavigatorKey& rootNavigatorKey();

// Route functions for screens of every subsystem. `context` is the widget asking.
using ContentBuilder = std::function<QWidget*(QWidget* parent)>;
// A modal dialog over the whole app; a click on the barrier (or Escape) dismisses it when
// `barrierDismissible`. The future gives the value the dialog was popped with.
QFuture<QVariant> showModalDialog(QWidget* context, ContentBuilder builder, bool barrierDismissible = true);
// A modal dialog over the whole app that a barrier click dismisses.
QFuture<QVariant> showDialogOrPage(QWidget* context, ContentBuilder builder);
// A full page above the shell on the root navigator.
QFuture<QVariant> pushMaterialPage(QWidget* context, ContentBuilder page);
