#include "utils/app_global_keys.h"

#include "utils/app_scope.h"

namespace {

// The keys of the installed app scope.
struct AppGlobalKeys {
    GlobalKey home;
    GlobalKey loginNavigator;
};

// Without an app scope (a screen going after the app's context) a key binds nothing.
GlobalKey& appGlobalKey(GlobalKey AppGlobalKeys::*which) {
    static GlobalKey detached(GlobalKey::detached);
    AppScope* scope = AppScope::current();
    return scope ? scope->service<AppGlobalKeys>().*which : detached;
}

}  // namespace

GlobalKey& homeKey() {
    return appGlobalKey(&AppGlobalKeys::home);
}

GlobalKey& loginNavigatorKey() {
    return appGlobalKey(&AppGlobalKeys::loginNavigator);
}
