#pragma once

#include <QString>
#include <optional>

class JsonObject;
class OpenAiProjectedToolset;

// One function call of a response, checked and measured.
struct CompleteFunctionCall {
    QString callId;
    QString name;
    QString arguments;        // as sent, or the rejected-arguments placeholder when too large
    QString argumentsDigest;  // SHA-256 hex of the argument text, or the placeholder's digest
    // "tool_arguments_too_large", "tool_arguments_too_deep" or "tool_arguments_invalid_json".
    std::optional<QString> rejection;

    // Same call id, name and argument digest.
    bool sameCall(const CompleteFunctionCall& other) const {
        return callId == other.callId && name == other.name && argumentsDigest == other.argumentsDigest;
    }

    static constexpr qint64 examinedArgumentBytes = 16384;

    // Checks one "function_call" item against the tool set (which may be absent). A malformed
    // item fails with "provider_protocol_error" "Provider 事件顺序无效。".
    static CompleteFunctionCall complete(const JsonObject& item, const OpenAiProjectedToolset* toolset);

    // "<rejected tool arguments sha256:" + digest + ">"
    static QString rejectedArgumentsPlaceholder(const QString& digest);
    // The digest inside a placeholder; none for any other text.
    static std::optional<QString> placeholderDigest(const QString& arguments);
};
