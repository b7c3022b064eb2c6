#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A named message channel between the app and the host program
// ("app.channel.biz_tag_raw_input", "app.channel.remote_support"). Plain C++ so that
// the host needs no code of the app to implement it.
class HostChannel {
public:
    virtual ~HostChannel() = default;
    virtual QString name() const = 0;
    // App to host.
    virtual void sendToHost(const QByteArray& message) = 0;
    // Host to app: the app installs its receiver here.
    std::function<void(const QByteArray& message)> onMessageFromHost;
};
