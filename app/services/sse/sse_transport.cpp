#include "services/sse/sse_transport.h"

const EnumTable<SseConnectFailureKind>& sseConnectFailureKinds() {
    static const EnumTable<SseConnectFailureKind> table{
        {SseConnectFailureKind::retryable, QStringLiteral("retryable"), 0, {}},
        {SseConnectFailureKind::authenticationRequired, QStringLiteral("authenticationRequired"), 1, {}},
        {SseConnectFailureKind::forbidden, QStringLiteral("forbidden"), 2, {}},
    };
    return table;
}

SseTransportException::SseTransportException(SseConnectFailureKind kind, std::optional<int> statusCode,
                                             QString message)
    : _kind(kind), _statusCode(statusCode), _message(std::move(message)), _what(toString().toUtf8()) {}

QString SseTransportException::toString() const {
    return QStringLiteral("SseTransportException(SseConnectFailureKind.") +
           sseConnectFailureKinds().name(_kind) + QStringLiteral(", ") +
           (_statusCode ? QString::number(*_statusCode) : QStringLiteral("null")) + QStringLiteral(", ") +
           _message + QStringLiteral(")");
}
