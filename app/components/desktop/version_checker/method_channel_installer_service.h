#pragma once

#include "components/desktop/version_checker/installer_service.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// The installer service of the host program, reached over its channel
// "app.channel.installer": calls go out through `sendToHost`, the host's frames come in
// through receive().
class MethodChannelInstallerService final : public QObject, public InstallerService {
    Q_OBJECT
public:
    static const QString channelName;

    MethodChannelInstallerService(std::function<void(const QByteArray&)> sendToHost,
                                  QObject* parent = nullptr);
    ~MethodChannelInstallerService() override;

    QCoro::Task<InstallerLaunch> verifyAndRun(QString path, QString publisherSubject) override;
    void openFolder(QString folder) override;
    // A frame from the host.
    void receive(const QByteArray& message);

private:
    struct PendingCall;
    std::function<void(const QByteArray&)> _sendToHost;
    std::uint64_t _lastCallId = 0;
    std::map<std::uint64_t, std::shared_ptr<PendingCall>> _pendingCalls;
};
