#include "pages/desktop/app_screens.h"

#include "app_dispatcher.h"
#include "pages/desktop/route_page_registry.h"
#include "state/bloc_provider.h"

void registerAppScreens() {
    // "/": the start-up page (waiting view, start-up failure with retry, signed-in user)
    // until the login page takes its place.
    if (!RoutePageRegistry::hasScreen(QStringLiteral("LoginPage"))) {
        RoutePageRegistry::registerScreen(QStringLiteral("LoginPage"),
                                          [](const RoutePageContext&, QWidget* parent) -> QWidget* {
                                              return new StartupPage(BlocProvider::of(parent), parent);
                                          });
    }
}
