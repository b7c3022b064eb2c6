#include "main.h"

#include "components/desktop/version_checker/method_channel_installer_service.h"
#include "host_channel.h"
#include "start_mes_app.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QWidget>

namespace {

// The host's installer channel, as the update bar speaks to it; none without it.
std::shared_ptr<InstallerService> installerServiceOf(const QList<HostChannel*>& channels) {
    for (HostChannel* channel : channels) {
        if (!channel || channel->name() != MethodChannelInstallerService::channelName)
            continue;
        auto service = std::make_shared<MethodChannelInstallerService>(
            [channel](const QByteArray& message) { channel->sendToHost(message); });
        std::weak_ptr<MethodChannelInstallerService> weak = service;
        channel->onMessageFromHost = [weak](const QByteArray& message) {
            if (auto alive = weak.lock())
                alive->receive(message);
        };
        return service;
    }
    return nullptr;
}

}  // namespace

int tarno_app_main(const TarnoHostContext* context) {
    if (!context || !context->window)
        return 1;
    // The start-up runs on the host's event loop; a failure of it reaches the error log.
    startDetached(startMesApp(context->window, AppClock::system(), context->cookieProtector,
                              bizTagRawInputPipe(context->channels), installerServiceOf(context->channels)));
    return 0;
}
