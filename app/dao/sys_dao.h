#pragma once

#include "utils/app_device_idiom.h"

#include <QCoroTask>

// The app's calls to the server's system functions and the lookups many screens share.
// Static only.
class SysDao {
public:
    // The device idiom read at start-up, and the tablet flag (false on the desktop).
    static inline AppDeviceIdiom deviceIdiom = AppDeviceIdiom::unknown;
    static inline bool isTablet = false;

    static QCoro::Task<> initDeviceIdiom();
};
