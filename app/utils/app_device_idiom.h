#pragma once

#include "utils/enum_table.h"

#include <QCoroTask>

// The kind of device the app runs on, as the native host reports it. The Windows build
// only ever produces `unknown`.
enum class AppDeviceIdiom { unknown, phone, tablet, desktop };

const EnumTable<AppDeviceIdiom>& appDeviceIdioms();
// "AppDeviceIdiom." followed by the value's name.
QString appDeviceIdiomText(AppDeviceIdiom idiom);

// The native host's device idiom; on the desktop it is `unknown` without asking the host.
QCoro::Task<AppDeviceIdiom> loadNativeAppDeviceIdiom();
// True on Windows, Linux and macOS: in this build always.
bool isDesktop();
// Screen orientation is fixed on the desktop: nothing to do.
QCoro::Task<> configurePreferredOrientations();
