#pragma once

#include <QList>
#include <QStringList>

class QWidget;
class HostChannel;

// What the host hands the app: its hidden main window, the command-line
// arguments meant for the app, and the host's message channels.
struct TarnoHostContext {
    QWidget* window = nullptr;
    QStringList arguments;
    QList<HostChannel*> channels;
};

#if defined(_WIN32)
#define TARNO_APP_ENTRY extern "C" __declspec(dllexport)
#else
#define TARNO_APP_ENTRY extern "C" __attribute__((visibility("default")))
#endif

// The app's one entry; returns 0 when the app has started.
TARNO_APP_ENTRY int tarno_app_main(const TarnoHostContext* context);
using TarnoAppMainFunction = int (*)(const TarnoHostContext*);
