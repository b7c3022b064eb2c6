#include "utils/app_device_idiom.h"

const EnumTable<AppDeviceIdiom>& appDeviceIdioms() {
    static const EnumTable<AppDeviceIdiom> table{
        {AppDeviceIdiom::unknown, QStringLiteral("unknown"), 0, QStringLiteral("未知")},
        {AppDeviceIdiom::phone, QStringLiteral("phone"), 1, QStringLiteral("手机")},
        {AppDeviceIdiom::tablet, QStringLiteral("tablet"), 2, QStringLiteral("平板")},
        {AppDeviceIdiom::desktop, QStringLiteral("desktop"), 3, QStringLiteral("桌面")},
    };
    return table;
}

QString appDeviceIdiomText(AppDeviceIdiom idiom) {
    return QStringLiteral("AppDeviceIdiom.") + appDeviceIdioms().name(idiom);
}

QCoro::Task<AppDeviceIdiom> loadNativeAppDeviceIdiom() {
    co_return AppDeviceIdiom::unknown;
}

bool isDesktop() {
    return true;
}

QCoro::Task<> configurePreferredOrientations() {
    // Only a tablet would fix an orientation; the desktop sets none.
    co_return;
}
