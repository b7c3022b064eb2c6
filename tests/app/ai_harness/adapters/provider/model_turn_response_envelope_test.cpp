#include "ai_harness/adapters/provider/model_turn_response_envelope.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelTurnResponseEnvelopeTest, StrictParse) {
    struct Case {
        const char* name;
        QString text;
        std::optional<ModelTurnResponseEnvelope> envelope;
    } cases[] = {
        {"either order", R"({"markdown":"m","completion":"waiting_for_user"})",
         ModelTurnResponseEnvelope{ModelTurnCompletion::waitingForUser, "m"}},
        {"blanks around", " \n{\"completion\":\"succeeded\",\"markdown\":\"m\"}\r\n ",
         ModelTurnResponseEnvelope{ModelTurnCompletion::succeeded, "m"}},
        {"third member", R"({"completion":"succeeded","markdown":"m","x":1})", std::nullopt},
        {"capital completion", R"({"completion":"Succeeded","markdown":"m"})", std::nullopt},
        {"numeric markdown", R"({"completion":"succeeded","markdown":1})", std::nullopt},
        {"prose first", R"(Hi {"completion":"succeeded","markdown":"m"})", std::nullopt},
        {"duplicate key", R"({"completion":"succeeded","completion":"succeeded"})", std::nullopt},
        {"not JSON", "plain", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModelTurnResponseEnvelope::tryParse(c.text), c.envelope) << c.name;
}

TEST(ModelTurnResponseEnvelopeTest, DisplayMarkdown) {
    const QString envelope = QStringLiteral(R"({"completion":"succeeded","markdown":"Done \u201cok\u201d"})");
    struct Case {
        const char* name;
        QString text;
        QString shown;
    } cases[] = {
        {"envelope", envelope, QStringLiteral("Done “ok”")},
        {"null completion note", R"({"completion":"succeeded","markdown":"m","completion_note":null})", "m"},
        {"completion note with a value", R"({"completion":"succeeded","markdown":"m","completion_note":"x"})",
         R"({"completion":"succeeded","markdown":"m","completion_note":"x"})"},
        {"fence with JSON in capitals", "  ```JSON\n" + envelope + "\n```", QStringLiteral("Done “ok”")},
        {"tilde fence", "~~~\n" + envelope + "\n~~~\n", QStringLiteral("Done “ok”")},
        {"short closing fence does not close", "````json\n" + envelope + "\n```",
         "````json\n" + envelope + "\n```"},
        {"long enough closing fence", "````json\n" + envelope + "\n`````", QStringLiteral("Done “ok”")},
        {"fence then repeated prose", "```json\n" + envelope + "\n```\n\n  Done \"ok\"\r\n",
         QStringLiteral("Done “ok”")},
        {"fence then other prose", "```json\n" + envelope + "\n```\n\nMore.",
         QStringLiteral("Done “ok”\n\nMore.")},
        {"fence around no envelope", "```json\n{\"a\":1}\n```", "```json\n{\"a\":1}\n```"},
        {"trailing block repeating the prose",
         "All set.\n\ncompletion: succeeded\n\n```json\n{\"completion\":\"succeeded\",\"markdown\":\"All "
         "set.\"}\n```\n",
         "All set."},
        {"trailing block naming another completion",
         "All set.\n\ncompletion: "
         "waiting_for_user\n\n```json\n{\"completion\":\"succeeded\",\"markdown\":\"All set.\"}\n```",
         "All set.\n\ncompletion: "
         "waiting_for_user\n\n```json\n{\"completion\":\"succeeded\",\"markdown\":\"All "
         "set.\"}\n```"},
        {"prose inside an open fence",
         "```\ncode\n\ncompletion: "
         "succeeded\n\n```json\n{\"completion\":\"succeeded\",\"markdown\":\"x\"}\n```",
         "```\ncode\n\ncompletion: "
         "succeeded\n\n```json\n{\"completion\":\"succeeded\",\"markdown\":\"x\"}\n```"},
        {"plain text", "just text", "just text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModelTurnResponseEnvelope::displayMarkdown(c.text).toStdString(), c.shown.toStdString())
            << c.name;
}

TEST(ModelTurnResponseEnvelopeTest, AnswerFormatsAreExact) {
    EXPECT_EQ(
        JsonWriter::write(ModelTurnResponseEnvelope::answerFormat(ProviderResponsesProfile::openai)),
        QStringLiteral(
            R"({"format":{"type":"json_schema","name":"qum_turn_completion","strict":true,"schema":{"type":"object","properties":{"completion":{"type":"string","enum":["succeeded","waiting_for_user"],"description":"Use waiting_for_user only when the user must provide missing information before the Work can continue."},"markdown":{"type":"string","description":"The complete user-visible Markdown response."}},"required":["completion","markdown"],"additionalProperties":false}}})"));
    EXPECT_EQ(JsonWriter::write(ModelTurnResponseEnvelope::answerFormat(ProviderResponsesProfile::deepseek)),
              JsonWriter::write(ModelTurnResponseEnvelope::answerFormat(ProviderResponsesProfile::openai)));
    EXPECT_EQ(JsonWriter::write(ModelTurnResponseEnvelope::answerFormat(ProviderResponsesProfile::bailian)),
              QStringLiteral(R"({"format":{"type":"json_object"}})"));
    EXPECT_EQ(
        ModelTurnResponseEnvelope::bailianInstruction().toUtf8(),
        QByteArray(
            "Return the final response as a JSON object with exactly two fields: \"completion\" "
            "(\"succeeded\" "
            "or \"waiting_for_user\") and \"markdown\" (a string). Use waiting_for_user only when the user "
            "must "
            "provide missing information before the Work can continue. Put the complete user-visible "
            "Markdown "
            "response in markdown. For context compaction, put the requested summary in markdown. Use native "
            "function calls when tools are needed; do not encode tool calls in the JSON response."));
}

}  // namespace
