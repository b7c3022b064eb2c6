#include "pages/desktop/app_screens.h"

#include "components/desktop/navigation/route_page_registry.h"
#include "pages/desktop/login_page.h"

void registerAppScreens(RoutePageRegistry& screens) {
    // "/": the login page.
    if (!screens.hasScreen(QStringLiteral("LoginPage")))
        LoginPage::registerRoute(screens);
}
