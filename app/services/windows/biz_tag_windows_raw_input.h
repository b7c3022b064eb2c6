#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class BizTagScanDiagnostics;
class ChannelValue;

enum class BizTagWindowsRawInputEventType { key, deviceArrived, deviceRemoved };

// One report of the host's keyboard watch. Key tokens are character codes of
// hexadecimal digits, 13 for Enter and -1 for any other key.
struct BizTagWindowsRawInputEvent {
    BizTagWindowsRawInputEventType type = BizTagWindowsRawInputEventType::key;
    qint64 deviceId = 0;
    std::optional<qint32> token;
    std::optional<qint64> timestampMs;
};

// The message pipe of one host channel as the core sees it; the entry adapts the host's
// channel object to it.
struct BizTagRawInputPipe {
    std::function<void(const QByteArray& message)> sendToHost;
    // Installs (or, with an empty function, removes) the receiver of the host's messages.
    std::function<void(std::function<void(const QByteArray& message)> receiver)> setReceiver;
};

// A source of per-device key reports.
class BizTagWindowsRawInput {
public:
    using EventCallback = std::function<void(const BizTagWindowsRawInputEvent& event)>;
    virtual ~BizTagWindowsRawInput() = default;
    virtual QFuture<void> start(EventCallback callback) = 0;
    virtual QFuture<void> stop() = 0;
};

// The app's side of the raw-input channel: switches the host's keyboard watch on and off
// and turns the host's "key" and "deviceChange" calls into events. Starts and stops
// overlap safely: each waits for the pending other one. Nothing it logs carries a key's
// token, since the host reports every key of every keyboard, passwords included.
class MethodChannelBizTagWindowsRawInput final : public QObject, public BizTagWindowsRawInput {
    Q_OBJECT
public:
    static const QString channelName;

    // Without a pipe the host serves no raw input: every start ends unavailable.
    MethodChannelBizTagWindowsRawInput(std::optional<BizTagRawInputPipe> pipe,
                                       BizTagScanDiagnostics& diagnostics, QObject* parent = nullptr);
    ~MethodChannelBizTagWindowsRawInput() override;

    QFuture<void> start(EventCallback callback) override;
    QFuture<void> stop() override;

    bool started() const { return _started; }
    bool nativeEnabled() const { return _nativeEnabled; }

private:
    class CallFailure;
    QCoro::Task<> startAfterStop(QFuture<void> stopping, EventCallback callback);
    QCoro::Task<> enable();
    QCoro::Task<> disable();
    // The host's answer to a call; throws CallFailure for an error or a missing handler.
    QCoro::Task<> invoke(const std::string& method, const ChannelValue& arguments);
    void receive(const QByteArray& message);
    void handleCall(const std::string& method, const ChannelValue& arguments);
    void log(const QString& message) const;

    std::optional<BizTagRawInputPipe> _pipe;
    BizTagScanDiagnostics& _diagnostics;
    bool _started = false;
    bool _nativeEnabled = false;
    bool _handlingCalls = false;
    EventCallback _callback;
    std::optional<QFuture<void>> _pendingStart;
    std::optional<QFuture<void>> _pendingStop;
    std::uint64_t _lastCallId = 0;
    struct PendingCall;
    std::map<std::uint64_t, std::shared_ptr<PendingCall>> _pendingCalls;
    std::shared_ptr<bool> _alive;
};
