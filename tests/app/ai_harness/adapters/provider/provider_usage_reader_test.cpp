#include "ai_harness/adapters/provider/provider_usage_reader.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

CompletedUsageRecord usageOf(const QString& json) {
    return ProviderUsageReader::usageRecord(JsonReader::parse(json), QStringLiteral("openai-responses/c"),
                                            QStringLiteral("resp"));
}

QString usageFailure(const CompletedUsageRecord& record) {
    return record.usageFailure ? JsonWriter::write(*record.usageFailure) : QStringLiteral("valid");
}

TEST(ProviderUsageReaderTest, ValidAndInvalidReports) {
    struct Case {
        const char* name;
        QString usage;
        bool valid;
    } cases[] = {
        {"consistent", R"({"input_tokens":10,"output_tokens":5,"total_tokens":15})", true},
        {"total off by one", R"({"input_tokens":10,"output_tokens":5,"total_tokens":16})", false},
        {"whole real", R"({"input_tokens":10.0})", true},
        {"fraction", R"({"input_tokens":10.5})", false},
        {"negative", R"({"input_tokens":-1})", false},
        {"text", R"({"input_tokens":"10"})", false},
        {"cached above input", R"({"input_tokens":10,"input_tokens_details":{"cached_tokens":11}})", false},
        {"cache writes above input",
         R"({"input_tokens":10,"input_tokens_details":{"cache_write_tokens":11}})", false},
        {"reasoning above output", R"({"output_tokens":1,"output_tokens_details":{"reasoning_tokens":2}})",
         false},
        {"details not an object", R"({"input_tokens_details":[]})", false},
        {"null members", R"({"input_tokens":null,"input_tokens_details":null})", true},
        {"not an object", R"([1])", false},
        {"beyond 64 bits", R"({"input_tokens":99999999999999999999})", false},
        {"sum beyond 64 bits",
         R"({"input_tokens":9223372036854775807,"output_tokens":1,"total_tokens":9223372036854775807})",
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!usageOf(c.usage).usageFailure, c.valid) << c.name;

    const CompletedUsageRecord full = usageOf(
        R"({"input_tokens":10,"output_tokens":5,"total_tokens":15,"input_tokens_details":{"cached_tokens":4,"cache_write_tokens":2},"output_tokens_details":{"reasoning_tokens":3}})");
    EXPECT_EQ(full.provider, QStringLiteral("openai-responses/c"));
    EXPECT_EQ(full.cachedInputTokens, 4);
    EXPECT_EQ(full.cacheWriteInputTokens, 2);
    EXPECT_EQ(full.reasoningOutputTokens, 3);
    EXPECT_EQ(full.contextTokens(), 15);

    const CompletedUsageRecord none =
        ProviderUsageReader::usageRecord(std::nullopt, QStringLiteral("p"), QStringLiteral("r"));
    EXPECT_FALSE(none.usageFailure);
    EXPECT_FALSE(none.inputTokens);
}

TEST(ProviderUsageReaderTest, FailureDetails) {
    EXPECT_EQ(
        usageFailure(usageOf(
            R"({"input_tokens":"10","output_tokens":5.5,"total_tokens":3,"input_tokens_details":{"cached_tokens":2},"output_tokens_details":[],"extra":1})")),
        QStringLiteral(
            R"({"reason":"invalid_provider_usage","safe_reported_usage":{"total_tokens":3,"input_tokens_details":{"cached_tokens":2}},"reported_field_types":{"input_tokens":"string","output_tokens":"number","total_tokens":"integer","input_tokens_details":"object","output_tokens_details":"array"}})"));
    EXPECT_EQ(usageFailure(usageOf("true")),
              QStringLiteral(R"({"reason":"invalid_provider_usage","safe_reported_usage":null})"));
}

TEST(ProviderUsageReaderTest, Deduplication) {
    const auto record = [](const QString& response, qint64 in, qint64 out) {
        CompletedUsageRecord r{QStringLiteral("p"), response};
        r.inputTokens = in;
        r.outputTokens = out;
        return r;
    };
    const auto deduplicated = ProviderUsageReader::deduplicate(
        {record("a", 1, 2), record("b", 3, 4), record("a", 1, 2), record("b", 5, 6)});
    ASSERT_EQ(deduplicated.size(), 2);
    EXPECT_EQ(deduplicated[0].inputTokens, 1);
    EXPECT_FALSE(deduplicated[0].usageFailure);
    EXPECT_EQ(deduplicated[1].responseId, QStringLiteral("b"));
    EXPECT_FALSE(deduplicated[1].inputTokens);
    EXPECT_EQ(
        usageFailure(deduplicated[1]),
        QStringLiteral(
            R"({"reason":"conflicting_provider_usage","first_input_tokens":3,"first_output_tokens":4,"second_input_tokens":5,"second_output_tokens":6})"));
}

}  // namespace
