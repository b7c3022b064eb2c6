#include "ai_harness/adapters/provider/complete_function_call.h"

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/openai_capability_adapter.h"
#include "ai_harness/core/bounded_input_json.h"
#include "utils/bounded_json.h"
#include "utils/errors.h"
#include "utils/json_value.h"

#include <QRegularExpression>

#include <climits>

QString CompleteFunctionCall::rejectedArgumentsPlaceholder(const QString& digest) {
    return QStringLiteral("<rejected tool arguments sha256:") + digest + QLatin1Char('>');
}

std::optional<QString> CompleteFunctionCall::placeholderDigest(const QString& arguments) {
    static const QRegularExpression placeholder(QRegularExpression::anchoredPattern(
        QStringLiteral("<rejected tool arguments sha256:([a-f0-9]{64})>")));
    const auto match = placeholder.match(arguments);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

CompleteFunctionCall CompleteFunctionCall::complete(const JsonObject& item,
                                                    const OpenAiProjectedToolset* toolset) {
    const QString* callId = item.value(u"call_id").asString();
    const QString* name = item.value(u"name").asString();
    const QString* arguments = item.value(u"arguments").asString();
    if (!callId || callId->isEmpty() || !name || name->isEmpty() || !arguments ||
        item.value(u"status") != JsonValue("completed"))
        throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                               QStringLiteral("Provider 事件顺序无效。"));

    CompleteFunctionCall call{*callId, *name, *arguments, QString(), std::nullopt};
    const auto placeholder = placeholderDigest(*arguments);
    call.argumentsDigest = placeholder ? *placeholder : ModelContextFingerprint::sha256Hex(*arguments);

    const qint64 size = BoundedInputJson::utf8Length(*arguments);
    const auto definition = toolset ? toolset->resolve(*name) : std::nullopt;
    const qint64 limit =
        definition ? definition->inputSchema.maximumInputTransportBytes() : examinedArgumentBytes;
    if (size > limit || placeholder)
        call.rejection = QStringLiteral("tool_arguments_too_large");

    if (!call.rejection && size > examinedArgumentBytes) {
        if (!BoundedJson::hasSafeNesting(*arguments)) {
            const bool balanced = BoundedJson::hasSafeNesting(
                *arguments, static_cast<int>(qMin<qsizetype>(arguments->size() + 1, INT_MAX)));
            call.rejection = balanced ? QStringLiteral("tool_arguments_too_deep")
                                      : QStringLiteral("tool_arguments_invalid_json");
        } else {
            try {
                const JsonObject decoded = BoundedInputJson::decodeObject(*arguments, limit);
                if (definition && definition->inputSchema.selectedInputTransportBytes(decoded) < size)
                    call.rejection = QStringLiteral("tool_arguments_too_large");
            } catch (const FormatException&) {
                call.rejection = QStringLiteral("tool_arguments_invalid_json");
            }
        }
    }
    if (size > limit)
        call.arguments = rejectedArgumentsPlaceholder(call.argumentsDigest);
    return call;
}
