#include "dao/sys_dao.h"

QCoro::Task<> SysDao::initDeviceIdiom() { deviceIdiom = co_await loadNativeAppDeviceIdiom(); }
