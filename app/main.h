#pragma once

#include <QList>
#include <QStringList>
#include <memory>

class CookieStoreProtector;
class QWidget;
class HostChannel;

// What the host hands the app: its hidden main window, the command-line
// arguments meant for the app, the host's message channels, and the platform's
// user-scoped encryption for the cookie file (none: the owner-only file mode alone).
struct TarnoHostContext {
    QWidget* window = nullptr;
    QStringList arguments;
    QList<HostChannel*> channels;
    std::shared_ptr<const CookieStoreProtector> cookieProtector;
};

#if defined(_WIN32)
#define TARNO_APP_ENTRY extern "C" __declspec(dllexport)
#else
#define TARNO_APP_ENTRY extern "C" __attribute__((visibility("default")))
#endif

// The app's one entry; returns 0 when the app has started.
TARNO_APP_ENTRY int tarno_app_main(const TarnoHostContext* context);
using TarnoAppMainFunction = int (*)(const TarnoHostContext*);
