// Fuzzes the answer envelope's strict parse and its display form. Neither may fail; an envelope
// shows its own markdown, and the fenced or appended forms the display undoes show it too.

#include "ai_harness/adapters/provider/model_turn_response_envelope.h"
#include "utils/json_value.h"
#include "utils/json_writer.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fuzzEnvelopeFail(const char* what, const QString& detail) {
    std::fprintf(stderr, "property broken: %s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

QString fuzzEnvelopeJson(const ModelTurnResponseEnvelope& envelope) {
    return JsonWriter::write(
        JsonObject{{QStringLiteral("completion"), modelTurnCompletions().code(envelope.completion)},
                   {QStringLiteral("markdown"), envelope.markdown}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto envelope = ModelTurnResponseEnvelope::tryParse(text);
    const QString shown = ModelTurnResponseEnvelope::displayMarkdown(text);
    if (envelope) {
        if (shown != envelope->markdown)
            fuzzEnvelopeFail("an envelope shows its markdown", text);
        // What the writer makes of it parses back to the same envelope.
        const auto again = ModelTurnResponseEnvelope::tryParse(fuzzEnvelopeJson(*envelope));
        if (!again || *again != *envelope)
            fuzzEnvelopeFail("written envelope parses back", text);
        const QString fenced =
            QStringLiteral("```json\n") + fuzzEnvelopeJson(*envelope) + QStringLiteral("\n```");
        if (ModelTurnResponseEnvelope::displayMarkdown(fenced) != envelope->markdown)
            fuzzEnvelopeFail("a fenced envelope shows its markdown", text);
    } else {
        // The text itself as markdown inside a fresh envelope survives the round trip.
        const ModelTurnResponseEnvelope wrapped{ModelTurnCompletion::waitingForUser, text};
        const auto parsed = ModelTurnResponseEnvelope::tryParse(fuzzEnvelopeJson(wrapped));
        if (!parsed || parsed->markdown != text)
            fuzzEnvelopeFail("wrapped text parses back", text);
    }
    return 0;
}
