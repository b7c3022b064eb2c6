#include "components/desktop/safety_stock/safety_stock_window.h"

#include "components/desktop/navigation/desktop_workspace.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/navigator.h"
#include "dao/app_dio.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"

namespace {

NavigatorRoute* safetyStockWindowRoute(QWidget* page) {
    Navigator* navigator = Navigator::of(page);
    if (!navigator)
        return nullptr;
    for (NavigatorRoute* route : navigator->routes()) {
        if (route->widget() && (route->widget() == page || route->widget()->isAncestorOf(page)))
            return route;
    }
    return nullptr;
}

int safetyStockWindowUserRevision() {
    BlocProvider* provider = BlocProvider::instance();
    return provider ? provider->userDetailBLoC().revision() : -1;
}

}  // namespace

void SafetyStockWindow::takeContext() {
    if (!_page)
        return;
    if (!_hadOwner)
        if ((_owner = DesktopWorkspaceScope::maybeOf(_page)))
            _hadOwner = true;
    if (!_hadDialog)
        if ((_dialog = WorkspaceDialogScope::maybeOf(_page)))
            _hadDialog = true;
    if (!_hadRoute)
        if ((_route = safetyStockWindowRoute(_page)))
            _hadRoute = true;
    if (!_fixed) {
        _fixed = true;
        _tenant = AppDio::instance().defaultHeader(QStringLiteral("data-tenant"));
        _userRevision = safetyStockWindowUserRevision();
    }
}

bool SafetyStockWindow::windowAlive() const {
    if (!_mounted || !_page)
        return false;
    if (_hadOwner && (!_owner || _owner->retired() || !_owner->session() || !_owner->session()->bound()))
        return false;
    if (_hadDialog && (!_dialog || !_dialog->isAlive() || _dialog->finishing()))
        return false;
    if (_hadRoute && (!_route || !_route->isActive()))
        return false;
    if (AppDio::instance().defaultHeader(QStringLiteral("data-tenant")) != _tenant)
        return false;
    // A new sign-in or a fresh read of the user's details puts a new record in place.
    return safetyStockWindowUserRevision() == _userRevision;
}
