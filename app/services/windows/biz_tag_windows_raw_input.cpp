#include "services/windows/biz_tag_windows_raw_input.h"

#include "host_channel/standard_method_codec.h"
#include "utils/async.h"
#include "utils/biz_tag_scan_diagnostics.h"
#include "utils/errors.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <cstdint>
#include <exception>
#include <stdexcept>

const QString MethodChannelBizTagWindowsRawInput::channelName =
    QStringLiteral("app.channel.biz_tag_raw_input");

// Why a call to the host did not succeed.
class MethodChannelBizTagWindowsRawInput::CallFailure : public std::runtime_error {
public:
    enum class Kind { missingPlugin, platform, other };
    CallFailure(Kind kind, QString detail)
        : std::runtime_error("raw input call failed"), kind(kind), detail(std::move(detail)) {}
    Kind kind;
    QString detail;  // the platform error's code, or the failure's type
};

struct MethodChannelBizTagWindowsRawInput::PendingCall {
    QPromise<void> done;
    std::optional<ChannelMethodResult> result;
};

namespace {

const QString kMethodChannelRawInputSource = QStringLiteral("RAW_INPUT_CHANNEL");

QByteArray methodChannelRawInputBytes(const ChannelBytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

std::optional<qint64> methodChannelRawInputInteger(const ChannelValue* value) {
    if (!value)
        return std::nullopt;
    if (const auto* small = value->asInt32())
        return *small;
    if (const auto* large = value->asInt64())
        return *large;
    return std::nullopt;
}

// The kind of a failure as the log names it; never its text, which might carry input.
QString methodChannelRawInputErrorType(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const StateError&) {
        return QStringLiteral("StateError");
    } catch (const ArgumentError&) {
        return QStringLiteral("ArgumentError");
    } catch (const FormatException&) {
        return QStringLiteral("FormatException");
    } catch (const ChannelFormatError&) {
        return QStringLiteral("ChannelFormatError");
    } catch (const std::exception&) {
        return QStringLiteral("Exception");
    } catch (...) {
        return QStringLiteral("Unknown");
    }
}

}  // namespace

MethodChannelBizTagWindowsRawInput::MethodChannelBizTagWindowsRawInput(std::optional<BizTagRawInputPipe> pipe,
                                                                       BizTagScanDiagnostics& diagnostics,
                                                                       QObject* parent)
    : QObject(parent), _pipe(std::move(pipe)), _diagnostics(diagnostics) {
    if (_pipe && (!_pipe->sendToHost || !_pipe->setReceiver))
        _pipe.reset();
    if (_pipe) {
        QPointer<MethodChannelBizTagWindowsRawInput> self(this);
        _pipe->setReceiver([self](const QByteArray& message) {
            if (self)
                self->receive(message);
        });
    }
}

MethodChannelBizTagWindowsRawInput::~MethodChannelBizTagWindowsRawInput() {
    if (_pipe)
        _pipe->setReceiver({});
    // Calls still awaited end as failures rather than hanging their awaiters.
    for (auto& [id, call] : _pendingCalls) {
        call->done.finish();
    }
}

void MethodChannelBizTagWindowsRawInput::log(const QString& message) const {
    _diagnostics.record(kMethodChannelRawInputSource, message);
}

QFuture<void> MethodChannelBizTagWindowsRawInput::start(EventCallback callback) {
    if (_pendingStop)
        return shareTask(startAfterStop(*_pendingStop, std::move(callback)));
    if (_started)
        return _pendingStart ? *_pendingStart : readyFuture();
    _started = true;
    _callback = std::move(callback);
    _handlingCalls = true;
    _diagnostics.setWindowsRawInputStatus(BizTagWindowsRawInputStatus::uninitialized);
    log(QStringLiteral("start"));
    QFuture<void> pending = shareTask(enable());
    // A host that answers at once has finished the start already.
    if (!pending.isFinished())
        _pendingStart = pending;
    return pending;
}

QCoro::Task<> MethodChannelBizTagWindowsRawInput::startAfterStop(QFuture<void> stopping,
                                                                 EventCallback callback) {
    QPointer<MethodChannelBizTagWindowsRawInput> self(this);
    co_await stopping;
    if (!self)
        co_return;
    QFuture<void> starting = start(std::move(callback));
    co_await starting;
}

QCoro::Task<> MethodChannelBizTagWindowsRawInput::enable() {
    QPointer<MethodChannelBizTagWindowsRawInput> self(this);
    ChannelMap arguments{{ChannelValue("enabled"), ChannelValue(true)}};
    std::exception_ptr failure;
    try {
        co_await invoke("setEnabled", ChannelValue(std::move(arguments)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        if (_started) {
            _nativeEnabled = true;
            _diagnostics.setWindowsRawInputStatus(BizTagWindowsRawInputStatus::running);
            log(QStringLiteral("running"));
        }
    } else {
        _diagnostics.setWindowsRawInputStatus(BizTagWindowsRawInputStatus::unavailable);
        try {
            std::rethrow_exception(failure);
        } catch (const CallFailure& error) {
            if (error.kind == CallFailure::Kind::missingPlugin)
                log(QStringLiteral("unavailable"));
            else if (error.kind == CallFailure::Kind::platform)
                log(QStringLiteral("error code=") + error.detail);
            else
                log(QStringLiteral("error type=") + error.detail);
        } catch (...) {
            log(QStringLiteral("error type=") + methodChannelRawInputErrorType(std::current_exception()));
        }
        _started = false;
        _nativeEnabled = false;
        _callback = {};
        _handlingCalls = false;
    }
    _pendingStart.reset();
}

QFuture<void> MethodChannelBizTagWindowsRawInput::stop() {
    if (_pendingStop)
        return *_pendingStop;
    if (!_started && !_nativeEnabled && !_pendingStart)
        return readyFuture();
    _started = false;
    _callback = {};
    QFuture<void> pending = shareTask(disable());
    if (!pending.isFinished())
        _pendingStop = pending;
    return pending;
}

QCoro::Task<> MethodChannelBizTagWindowsRawInput::disable() {
    QPointer<MethodChannelBizTagWindowsRawInput> self(this);
    log(QStringLiteral("stop"));
    ChannelMap arguments{{ChannelValue("enabled"), ChannelValue(false)}};
    std::exception_ptr failure;
    try {
        co_await invoke("setEnabled", ChannelValue(std::move(arguments)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const CallFailure& error) {
            if (error.kind == CallFailure::Kind::missingPlugin)
                log(QStringLiteral("unavailable while stopping"));
            else if (error.kind == CallFailure::Kind::platform)
                log(QStringLiteral("stop error code=") + error.detail);
            else
                log(QStringLiteral("stop error type=") + error.detail);
        } catch (...) {
            log(QStringLiteral("stop error type=") +
                methodChannelRawInputErrorType(std::current_exception()));
        }
    }
    _handlingCalls = false;
    _nativeEnabled = false;
    _diagnostics.setWindowsRawInputStatus(BizTagWindowsRawInputStatus::disabled);
    _pendingStart.reset();
    _pendingStop.reset();
}

QCoro::Task<> MethodChannelBizTagWindowsRawInput::invoke(const std::string& method,
                                                         const ChannelValue& arguments) {
    if (!_pipe)
        throw CallFailure(CallFailure::Kind::missingPlugin, {});
    const std::uint64_t id = ++_lastCallId;
    auto call = std::make_shared<PendingCall>();
    call->done.start();
    _pendingCalls[id] = call;
    QFuture<void> done = call->done.future();
    _pipe->sendToHost(methodChannelRawInputBytes(
        encodeChannelFrame({ChannelFrame::Kind::Call, id, encodeMethodCall({method, arguments})})));
    co_await done;
    if (!call->result)
        throw CallFailure(CallFailure::Kind::other, QStringLiteral("ChannelClosed"));
    if (std::holds_alternative<ChannelNotImplemented>(*call->result))
        throw CallFailure(CallFailure::Kind::missingPlugin, {});
    if (const auto* error = std::get_if<ChannelError>(&*call->result))
        throw CallFailure(CallFailure::Kind::platform, QString::fromStdString(error->code));
}

void MethodChannelBizTagWindowsRawInput::receive(const QByteArray& message) {
    ChannelFrame frame;
    try {
        frame = decodeChannelFrame(reinterpret_cast<const std::uint8_t*>(message.constData()),
                                   static_cast<std::size_t>(message.size()));
    } catch (const ChannelFormatError&) {
        log(QStringLiteral("invalid frame"));
        return;
    }
    if (frame.kind == ChannelFrame::Kind::Reply) {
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
        return;
    }
    std::optional<ChannelMethodCall> decoded;
    try {
        decoded = decodeMethodCall(frame.payload);
    } catch (const ChannelFormatError&) {
        log(QStringLiteral("invalid call"));
    }
    if (frame.id != 0) {
        _pipe->sendToHost(methodChannelRawInputBytes(
            encodeChannelFrame({ChannelFrame::Kind::Reply, frame.id, encodeMethodResult(ChannelSuccess{})})));
    }
    if (decoded && _handlingCalls)
        handleCall(decoded->method, decoded->arguments);
}

void MethodChannelBizTagWindowsRawInput::handleCall(const std::string& method,
                                                    const ChannelValue& arguments) {
    const QString name = QString::fromStdString(method);
    if (method != "key" && method != "deviceChange") {
        log(QStringLiteral("unknown method=") + name);
        return;
    }
    if (!arguments.asMap()) {
        log(QStringLiteral("invalid %1 event reason=arguments").arg(name));
        return;
    }
    const auto deviceId = methodChannelRawInputInteger(arguments.find("deviceId"));
    if (!deviceId) {
        log(QStringLiteral("invalid %1 event reason=deviceId").arg(name));
        return;
    }
    BizTagWindowsRawInputEvent event;
    event.deviceId = *deviceId;
    if (method == "key") {
        const auto token = methodChannelRawInputInteger(arguments.find("token"));
        const auto timestamp = methodChannelRawInputInteger(arguments.find("timestampMs"));
        if (!token || *token < INT32_MIN || *token > INT32_MAX || !timestamp) {
            log(QStringLiteral("invalid key event reason=fields"));
            return;
        }
        event.type = BizTagWindowsRawInputEventType::key;
        event.token = static_cast<qint32>(*token);
        event.timestampMs = *timestamp;
    } else {
        const auto* change = arguments.find("change");
        const std::string* text = change ? change->asString() : nullptr;
        if (!text || (*text != "arrived" && *text != "removed")) {
            log(QStringLiteral("invalid deviceChange event reason=change"));
            return;
        }
        event.type = *text == "arrived" ? BizTagWindowsRawInputEventType::deviceArrived
                                        : BizTagWindowsRawInputEventType::deviceRemoved;
    }
    if (!_started || !_callback)
        return;
    try {
        auto callback = _callback;
        callback(event);
    } catch (...) {
        log(QStringLiteral("callback error type=") +
            methodChannelRawInputErrorType(std::current_exception()));
    }
}
