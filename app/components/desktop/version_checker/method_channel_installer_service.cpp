#include "components/desktop/version_checker/method_channel_installer_service.h"

#include "host_channel/standard_method_codec.h"
#include "utils/debug_print.h"

#include <QCoroFuture>
#include <QPointer>

namespace {

QByteArray installerServiceBytes(const ChannelBytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

const QString MethodChannelInstallerService::channelName = QStringLiteral("app.channel.installer");

struct MethodChannelInstallerService::PendingCall {
    QPromise<void> done;
    std::optional<ChannelMethodResult> result;
};

MethodChannelInstallerService::MethodChannelInstallerService(
    std::function<void(const QByteArray&)> sendToHost, QObject* parent)
    : QObject(parent), _sendToHost(std::move(sendToHost)) {}

MethodChannelInstallerService::~MethodChannelInstallerService() {
    for (auto& [id, call] : _pendingCalls)
        call->done.finish();
}

QCoro::Task<InstallerLaunch> MethodChannelInstallerService::verifyAndRun(QString path,
                                                                         QString publisherSubject) {
    const std::uint64_t id = ++_lastCallId;
    auto call = std::make_shared<PendingCall>();
    call->done.start();
    _pendingCalls[id] = call;
    QFuture<void> done = call->done.future();
    const ChannelValue arguments(
        ChannelMap{{"path", path.toStdString()}, {"subject", publisherSubject.toStdString()}});
    _sendToHost(installerServiceBytes(
        encodeChannelFrame({ChannelFrame::Kind::Call, id, encodeMethodCall({"verifyAndRun", arguments})})));
    co_await done;
    InstallerLaunch launch;
    launch.outcome = InstallerLaunch::Outcome::startFailed;
    if (!call->result) {
        launch.error = QStringLiteral("channel closed");
        co_return launch;
    }
    if (const auto* error = std::get_if<ChannelError>(&*call->result)) {
        launch.error = QString::fromStdString(error->message.value_or(error->code));
        co_return launch;
    }
    const auto* success = std::get_if<ChannelSuccess>(&*call->result);
    if (!success) {
        launch.error = QStringLiteral("the host has no installer service");
        co_return launch;
    }
    const ChannelValue* outcome = success->value.find("outcome");
    const ChannelValue* error = success->value.find("error");
    const std::string name = outcome && outcome->asString() ? *outcome->asString() : std::string();
    if (name == "finished")
        launch.outcome = InstallerLaunch::Outcome::finished;
    else if (name == "verificationFailed")
        launch.outcome = InstallerLaunch::Outcome::verificationFailed;
    else if (name == "missing")
        launch.outcome = InstallerLaunch::Outcome::missing;
    launch.error = error && error->asString() ? QString::fromStdString(*error->asString()) : QString();
    co_return launch;
}

void MethodChannelInstallerService::openFolder(QString folder) {
    const ChannelValue arguments(ChannelMap{{"path", folder.toStdString()}});
    // Nobody awaits the answer: id 0.
    _sendToHost(installerServiceBytes(
        encodeChannelFrame({ChannelFrame::Kind::Call, 0, encodeMethodCall({"openFolder", arguments})})));
}

void MethodChannelInstallerService::receive(const QByteArray& message) {
    ChannelFrame frame;
    try {
        frame = decodeChannelFrame(reinterpret_cast<const std::uint8_t*>(message.constData()),
                                   static_cast<std::size_t>(message.size()));
    } catch (const ChannelFormatError&) {
        debugPrint(QStringLiteral("安装通道收到无效消息"));
        return;
    }
    if (frame.kind != ChannelFrame::Kind::Reply)
        return;
    const auto it = _pendingCalls.find(frame.id);
    if (it == _pendingCalls.end())
        return;
    auto call = it->second;
    _pendingCalls.erase(it);
    try {
        call->result = decodeMethodResult(frame.payload);
    } catch (const ChannelFormatError&) {
        call->result.reset();
    }
    call->done.finish();
}
