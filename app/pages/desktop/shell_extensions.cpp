#include "pages/desktop/shell_extensions.h"

ShellExtensions& ShellExtensions::instance() {
    static ShellExtensions extensions;
    return extensions;
}
