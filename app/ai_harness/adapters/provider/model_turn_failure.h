#pragma once

#include "ai_harness/core/model_turn_purpose.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

class ProviderReplayItem;

// The failure a model turn ends with: a lower snake-case code and the Chinese text shown.
class ModelTurnFailure : public std::exception {
public:
    ModelTurnFailure(QString code, QString message, std::optional<bool> retryable = std::nullopt);
    ~ModelTurnFailure() override;

    const QString& code() const { return _code; }
    const QString& message() const { return _message; }
    const std::optional<bool>& retryableOverride() const { return _retryable; }
    // The override, else the failure taxonomy's flag for the code.
    bool retryable() const;
    const char* what() const noexcept override { return _what.constData(); }

    // "cancelled" "请求已取消。"
    static ModelTurnFailure cancelled();

private:
    QString _code;
    QString _message;
    std::optional<bool> _retryable;
    QByteArray _what;
};

// Time ran out; the phase says where.
class ProviderTimeout : public ModelTurnFailure {
public:
    ProviderTimeout(QString message, QString phase);
    const QString& phase() const { return _phase; }

private:
    QString _phase;
};

// A failure under request recovery: what is known of the request, and whether the next attempt
// must carry a correction.
class ProviderRequestFault : public ModelTurnFailure {
public:
    ProviderRequestFault(QString code, QString message, ProviderRecoveryEvidence evidence,
                         std::optional<QString> responseId, bool deterministic);
    ProviderRecoveryEvidence evidence() const { return _evidence; }
    const std::optional<QString>& responseId() const { return _responseId; }
    bool deterministic() const { return _deterministic; }

private:
    ProviderRecoveryEvidence _evidence;
    std::optional<QString> _responseId;
    bool _deterministic;
};

// The request failed before the provider produced any output: it may be sent again.
class RetryableBeforeSemantic : public std::exception {
public:
    RetryableBeforeSemantic(QString code, QString message);
    const QString& code() const { return _code; }
    const QString& message() const { return _message; }
    const char* what() const noexcept override { return "RetryableBeforeSemantic"; }

private:
    QString _code;
    QString _message;
};

// The provider refused the credential before any output.
class AuthenticationRejectedBeforeSemantic : public std::exception {
public:
    const char* what() const noexcept override { return "AuthenticationRejectedBeforeSemantic"; }
};

// The stream broke after the provider named its response: read the response back by its id
// instead of sending the request again.
class InterruptedSemanticStream : public std::exception {
public:
    InterruptedSemanticStream(QString responseId, QList<ProviderReplayItem> replayItems,
                              std::optional<QString> phase);
    ~InterruptedSemanticStream() override;
    InterruptedSemanticStream(const InterruptedSemanticStream& other);
    InterruptedSemanticStream& operator=(const InterruptedSemanticStream& other);

    const QString& responseId() const { return _responseId; }
    const QList<ProviderReplayItem>& replayItems() const;
    const std::optional<QString>& phase() const { return _phase; }
    const char* what() const noexcept override { return "InterruptedSemanticStream"; }

private:
    QString _responseId;
    std::shared_ptr<const QList<ProviderReplayItem>> _replayItems;
    std::optional<QString> _phase;
};
