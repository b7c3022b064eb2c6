// Fuzzes the provider's event reader as a state machine. The first input byte picks the profile,
// the relay and the tool set; the rest is an event-stream body whose frames go through the
// reader one by one, then to the end of the stream. The reader may only fail with the failures
// a request knows how to end with. Each frame's JSON also goes through the completed-item,
// usage and function-call checks, which must refuse bad input with their own failures only.

#include "ai_harness/adapters/provider/complete_function_call.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/openai_capability_adapter.h"
#include "ai_harness/adapters/provider/provider_replay_item.h"
#include "ai_harness/adapters/provider/provider_usage_reader.h"
#include "ai_harness/adapters/provider/response_stream_reader.h"
#include "ai_harness/adapters/provider/strict_sse_decoder.h"
#include "ai_harness/core/capability_descriptor.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

[[noreturn]] void fuzzReaderFail(const char* what, const QString& detail) {
    std::fprintf(stderr, "property broken: %s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

// A failure the request loop turns into an outcome; anything else is a fault of the reader.
void fuzzReaderCheckFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ModelTurnFailure& e) {
        if (e.code().isEmpty() || e.message().isEmpty())
            fuzzReaderFail("failure without code or message", e.code());
    } catch (const InterruptedSemanticStream& e) {
        if (e.responseId().isEmpty())
            fuzzReaderFail("interrupted stream without response id", {});
    } catch (const RetryableBeforeSemantic&) {
    } catch (const std::exception& e) {
        fuzzReaderFail("unexpected failure", QString::fromUtf8(e.what()));
    }
}

OpenAiProjectedToolset fuzzReaderToolset() {
    const CapabilitySchema schema =
        CapabilitySchema::object({{QStringLiteral("name"), CapabilitySchema::string()},
                                  {QStringLiteral("count"), CapabilitySchema::integer()}});
    const CapabilityToolset toolset{
        1,
        {CapabilityToolDefinition{CapabilityDescriptor(QStringLiteral("orders.query"), QStringLiteral("T"),
                                                       QStringLiteral("Reads."), 1),
                                  schema}},
        QStringLiteral("contract")};
    return OpenAiCapabilityAdapter().project(toolset);
}

// The item, usage and call checks on one event's JSON.
void fuzzReaderChecks(const JsonObject& event, const OpenAiProjectedToolset& toolset) {
    const JsonValue itemValue = event.value(QStringLiteral("item"));
    if (itemValue.isObject()) {
        const JsonObject item = itemValue.toObject();
        try {
            completedProviderReplayItem(item, 0, QStringLiteral("resp_1"),
                                        ProviderResponsesProfile::deepseek);
        } catch (const ModelTurnFailure& e) {
            if (e.code() != QLatin1StringView("provider_protocol_error"))
                fuzzReaderFail("replay item failure", e.code());
        }
        try {
            const CompleteFunctionCall call = CompleteFunctionCall::complete(item, &toolset);
            if (call.argumentsDigest.size() != 64)
                fuzzReaderFail("argument digest", call.argumentsDigest);
        } catch (const ModelTurnFailure& e) {
            if (e.code() != QLatin1StringView("provider_protocol_error"))
                fuzzReaderFail("function call failure", e.code());
        }
    }
    const JsonValue response = event.value(QStringLiteral("response"));
    const JsonValue usage = response.isObject() ? response.toObject().value(QStringLiteral("usage")) : event;
    // A bad usage report never fails: it becomes a record that says why.
    const CompletedUsageRecord record = ProviderUsageReader::usageRecord(
        usage, QStringLiteral("openai-responses/c"), QStringLiteral("resp_1"));
    if (record.responseId != QLatin1StringView("resp_1"))
        fuzzReaderFail("usage record id", record.responseId);
    ProviderUsageReader::safeFailureUsage(usage);
    ProviderUsageReader::deduplicate({record, record});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int plan = data[0];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    QList<SseFrame> frames;
    try {
        StrictSseDecoder decoder;
        frames = decoder.add(body);
        decoder.close();
    } catch (const ModelTurnFailure&) {
        // Framing has its own fuzzer; read what was framed.
    }

    const OpenAiProjectedToolset toolset = fuzzReaderToolset();
    ResponseStreamReader::Setup setup;
    setup.profile = static_cast<ProviderResponsesProfile>((plan & 3) % 3);
    setup.relay = (plan & 4) != 0;
    setup.hasRecoveryController = (plan & 8) != 0;
    setup.streamsText = (plan & 16) != 0;
    setup.toolset = (plan & 32) != 0 ? &toolset : nullptr;
    setup.providerRequestId = QStringLiteral("req_1");
    setup.usageProvider = QStringLiteral("openai-responses/c");
    setup.relayFailure = [](std::optional<int>, const JsonValue&) {
        return ModelTurnFailure(QStringLiteral("provider_unavailable"), QStringLiteral("relay"));
    };
    ResponseStreamReader reader(setup);

    qint64 nowMs = 0;
    std::exception_ptr failure;
    QList<ResponseStreamEffect> effects;
    for (const auto& frame : frames) {
        nowMs += 10;
        if (reader.frameWaitLimit(nowMs) < 0)
            fuzzReaderFail("negative wait", QString::number(reader.frameWaitLimit(nowMs)));
        try {
            reader.onFrame(frame, nowMs, effects);
        } catch (...) {
            failure = std::current_exception();
            break;
        }
        try {
            const JsonValue value = JsonReader::parse(frame.data);
            if (value.isObject())
                fuzzReaderChecks(value.toObject(), toolset);
        } catch (const FormatException&) {
        }
        if (reader.terminal())
            break;
    }
    if (!failure && !reader.incompleteSeen()) {
        try {
            const ReceivedProviderResponse response = reader.endOfStream();
            if (response.providerResponseId.isEmpty())
                fuzzReaderFail("response without id", {});
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        const ResponseStreamReader::Outcome outcome = reader.convert(failure, false, nowMs);
        if (outcome.failure)
            fuzzReaderCheckFailure(outcome.failure);
    }
    const ResponseStreamReader::Outcome timedOut = reader.frameTimedOut(nowMs);
    if (timedOut.failure)
        fuzzReaderCheckFailure(timedOut.failure);
    return 0;
}
