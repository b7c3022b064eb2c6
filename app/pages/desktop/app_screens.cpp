#include "pages/desktop/app_screens.h"

#include "pages/desktop/login_page.h"
#include "pages/desktop/route_page_registry.h"

void registerAppScreens() {
    // "/": the login page.
    if (!RoutePageRegistry::hasScreen(QStringLiteral("LoginPage")))
        LoginPage::registerRoute();
}
