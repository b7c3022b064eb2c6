#include "ai_harness/adapters/provider/model_turn_request.h"

#include "ai_harness/adapters/provider/provider_exception_log.h"
#include "ai_harness/adapters/provider/provider_usage_reader.h"
#include "ai_harness/core/harness_execution_scope.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

JsonObject ModelContextProviderItem::providerItem() const {
    const JsonValue value = JsonReader::parse(QStringView(providerItemJson));
    if (!value.isObject())
        throw FormatException(QStringLiteral("Provider context item must be an object"));
    return value.toObject();
}

ModelTurnRequest ModelTurnRequest::withContext(ModelContextPackage package, bool preserveContinuation) const {
    ModelTurnRequest copy = *this;
    copy.contextMessages = package.messages();
    copy.contextPackage = std::move(package);
    if (!preserveContinuation) {
        copy.checkpoint.reset();
        copy.observedContextTokens.reset();
    }
    return copy;
}

ModelTurnResult ModelTurnResult::ready(qint64 providerEpoch, const QList<CompletedUsageRecord>& usage,
                                       ModelTurnCompletion completion,
                                       std::optional<QString> compactionMarkdown,
                                       std::optional<ProviderTurnCheckpoint> providerCheckpoint) {
    ModelTurnResult result;
    result.completion = completion;
    result.compactionMarkdown = std::move(compactionMarkdown);
    result.usage = ProviderUsageReader::deduplicate(usage);
    result.providerCheckpoint = std::move(providerCheckpoint);
    result.providerEpoch = providerEpoch;
    return result;
}
