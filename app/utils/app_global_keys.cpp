#include "utils/app_global_keys.h"

GlobalKey& homeKey() {
    static GlobalKey key;
    return key;
}

GlobalKey& loginNavigatorKey() {
    static GlobalKey key;
    return key;
}
