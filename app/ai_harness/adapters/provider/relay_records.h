#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>

// The correlation data of one relayed model request, sent as the "X-QUM-Metadata" header.
struct AiMetadata {
    std::optional<QString> attemptId;
    std::optional<QString> offeringId;
    std::optional<QString> connectionId;
    std::optional<QString> purpose;    // "chat", "compaction" or "decision"
    std::optional<QString> agentRole;  // "root" or "subagent"
    std::optional<QString> workId;
    std::optional<QString> turnId;
    std::optional<QString> rootWorkId;
    std::optional<QString> parentWorkId;
    std::optional<QString> retryOfAttemptId;

    // The members in order, nulls left out.
    JsonObject toJson() const;
};

// The body of a relay cancel request.
struct AiCancel {
    std::optional<QString> attemptId;

    JsonObject toJson() const;
};

// A relay attempt's status: the status reply and the "qum.billing" stream event.
struct AiStatus {
    std::optional<QString> requestId;
    std::optional<QString> attemptId;
    std::optional<QString> providerResponseId;
    std::optional<bool> responseQueryAvailable;
    std::optional<QString> requestState;
    std::optional<QString> usageState;
    std::optional<QString> chargeState;
    std::optional<QString> errorCode;
    std::optional<QString> totalFee;  // decimal-8 text: "-?digits.dddddddd"
    std::optional<bool> replayAvailable;

    // FormatException for a member of the wrong type or a malformed fee.
    static AiStatus fromJson(const JsonObject& json);
    JsonObject toJson() const;

    bool operator==(const AiStatus& other) const = default;
};

// A relay failure: the "qum.error" stream event.
struct AiError {
    std::optional<QString> code;
    std::optional<QString> message;
    std::optional<bool> retryable;
    std::optional<QString> requestId;
    std::optional<QString> attemptId;

    static AiError fromJson(const JsonObject& json);
    JsonObject toJson() const;

    bool operator==(const AiError& other) const = default;
};
