#include "pages/desktop/shell_extensions.h"

#include "utils/app_scope.h"

ShellExtensions& ShellExtensions::instance() {
    return AppScope::require().service<ShellExtensions>();
}
