#pragma once

#include "utils/json_value.h"

#include <optional>

// The server's reply envelope.
class CommonMessage {
public:
    CommonMessage() = default;
    CommonMessage(bool success, QString message) : success(success), message(std::move(message)) {}

    bool success = false;
    QString message;
    std::optional<qint64> errorCode;  // 103: the session is over
    JsonValue result;
    std::optional<QString> resultText;  // `result` again when it is text

    // Throws FormatException when "success" is not a boolean, "message" is neither text
    // nor null, or "errorCode" is present and not an integer.
    static CommonMessage fromJson(const JsonValue& json);
    // "success", "message", "errorCode", "result"; resultText is not written.
    JsonValue toJson() const;
};
