#pragma once

#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QString>
#include <functional>
#include <optional>

enum class MesResponseFailureKind {
    transportFailure,
    sessionExpired,
    accessDenied,
    businessRejected,
    invalidRequest,
    serviceUnavailable,
    protocolFailure,
};
const EnumTable<MesResponseFailureKind>& mesResponseFailureKinds();

// A classified failure of one server call made where no person watches.
struct MesResponseFailure {
    MesResponseFailureKind kind;
    QString code;     // snake_case; the agent passes it on as its failure code
    QString message;  // Chinese, for the user and the model
    bool retryable = false;
    // True when the server certainly wrote nothing.
    bool confirmedNotWritten = false;

    bool operator==(const MesResponseFailure&) const = default;
};

// Turns the outcome of a silent server call (status, body and the write-outcome
// header) into a failure class, or nothing when the call succeeded. Never throws.
class MesResponseClassifier {
public:
    // With the app's return to the login screen (InfoUtils::noLogin) as its session-expired action.
    MesResponseClassifier();
    // With the given action; an empty action only classifies.
    explicit MesResponseClassifier(std::function<void()> sessionExpiredAction);
    static MesResponseClassifier withoutAction() { return MesResponseClassifier(std::function<void()>()); }

    // `body` is the decoded reply body (null for none); `status` is absent when no reply
    // arrived; `writeOutcome` is the reply's "X-MES-Write-Outcome" header of a write.
    std::optional<MesResponseFailure> classify(
        const JsonValue& body, std::optional<int> status,
        const std::optional<QString>& writeOutcome = std::nullopt) const;

    // The body's "errorCode" as an integer: a JSON integer, or text that parses as one.
    static std::optional<qint64> errorCodeOf(const JsonValue& body);
    // The body is a map whose "success" is exactly false.
    static bool isBusinessRejected(const JsonValue& body);

private:
    std::function<void()> _sessionExpiredAction;
};
