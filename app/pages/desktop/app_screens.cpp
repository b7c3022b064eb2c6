#include "pages/desktop/app_screens.h"

#include "pages/desktop/login_page.h"
#include "pages/desktop/route_page_registry.h"

void registerAppScreens(RoutePageRegistry& screens) {
    // "/": the login page.
    if (!screens.hasScreen(QStringLiteral("LoginPage")))
        LoginPage::registerRoute(screens);
}
