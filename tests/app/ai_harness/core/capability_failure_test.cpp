#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/capability_execution_outcome.h"
#include "ai_harness/core/harness_failure_taxonomy.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>

namespace {

JsonValue failureTestParse(const char* text) {
    return JsonReader::parse(QString::fromUtf8(text));
}
QString failureTestCompact(const JsonObject& o) {
    return JsonWriter::write(JsonValue(o));
}

// The whole table (code, wire action, retry flag, message per line) hashed independently from
// the published table, so that a single changed character in any of the 114 rows shows.
TEST(HarnessFailureTaxonomyTest, TableMatchesThePublishedRowsByteForByte) {
    const auto& entries = HarnessFailureTaxonomy::entries();
    ASSERT_EQ(entries.size(), 114u);
    QStringList lines;
    for (const auto& e : entries) {
        lines << e.code + u'\t' + harnessFailureActionWireValue(e.action) + u'\t' +
                     (e.retryable ? QStringLiteral("true") : QStringLiteral("false")) + u'\t' + e.message;
    }
    EXPECT_EQ(QCryptographicHash::hash(lines.join(u'\n').toUtf8(), QCryptographicHash::Sha256).toHex(),
              QByteArray("4af5acd60ae5518c98c18d79bbf1cf2da0490cdcfeecc6a59093ccebddb4dcf2"));
    EXPECT_EQ(entries.front().code, QStringLiteral("coordinator_events_forbidden"));
    EXPECT_EQ(entries.back().code, QStringLiteral("cancelled"));
}

TEST(HarnessFailureTaxonomyTest, RetryableExactlyWhenTheActionIsRetry) {
    QStringList retryable;
    for (const auto& e : HarnessFailureTaxonomy::entries()) {
        EXPECT_EQ(e.retryable, e.action == HarnessFailureAction::retry) << e.code.toStdString();
        if (e.retryable)
            retryable << e.code;
    }
    retryable.sort();
    EXPECT_EQ(retryable, (QStringList{"app_interrupted", "capability_not_ready", "context_changed",
                                      "java_service_unavailable", "provider_config_changed",
                                      "provider_network_error", "provider_rate_limited",
                                      "provider_request_timeout", "provider_service_unavailable",
                                      "provider_timeout", "provider_timeout_retries_exhausted",
                                      "state_conflict", "turn_failed"}));
    // "多次重试失败，已停止重试。" ends the automatic retries only: the user is still offered one.
    EXPECT_TRUE(HarnessFailureTaxonomy::retryableFor(u"provider_timeout_retries_exhausted"));
    EXPECT_EQ(HarnessFailureTaxonomy::actionFor(u"provider_timeout_retries_exhausted"),
              HarnessFailureAction::retry);
}

TEST(HarnessFailureTaxonomyTest, SharedMessagesAndWireValues) {
    const QString safety = HarnessFailureTaxonomy::providerMessageFor(u"safety_changed");
    for (const char16_t* code : {u"round_changed", u"product_changed", u"source_unit_changed"})
        EXPECT_EQ(HarnessFailureTaxonomy::providerMessageFor(code), safety);
    EXPECT_EQ(HarnessFailureTaxonomy::providerMessageFor(u"schema_invalid"),
              HarnessFailureTaxonomy::providerMessageFor(u"invalid_arguments"));
    EXPECT_EQ(HarnessFailureTaxonomy::providerMessageFor(u"worksheet_no_changes"),
              HarnessFailureTaxonomy::providerMessageFor(u"worksheet_unavailable"));

    struct Case {
        HarnessFailureAction action;
        const char* wire;
    } cases[] = {
        {HarnessFailureAction::none, "none"},
        {HarnessFailureAction::retry, "retry"},
        {HarnessFailureAction::clarify, "clarify"},
        {HarnessFailureAction::correctArguments, "correct_arguments"},
        {HarnessFailureAction::reauthorize, "reauthorize"},
        {HarnessFailureAction::queryCurrentState, "query_current_state"},
        {HarnessFailureAction::stop, "stop"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(harnessFailureActionWireValue(c.action), QString::fromLatin1(c.wire));
}

TEST(HarnessFailureTaxonomyTest, CodeNormalisation) {
    struct Case {
        QString code;
        QString expected;
    } cases[] = {
        {QStringLiteral("a"), QStringLiteral("business_rule_rejected")},  // too short
        {QStringLiteral("ab"), QStringLiteral("ab")},
        {QStringLiteral("a") + QString(63, u'b'), QStringLiteral("a") + QString(63, u'b')},  // 64 characters
        {QStringLiteral("a") + QString(64, u'b'), QStringLiteral("business_rule_rejected")},
        {QStringLiteral("State_conflict"), QStringLiteral("business_rule_rejected")},
        {QStringLiteral("state-conflict"), QStringLiteral("business_rule_rejected")},
        {QStringLiteral("1abc"), QStringLiteral("business_rule_rejected")},
        {QStringLiteral("abc\n"), QStringLiteral("business_rule_rejected")},
        {QString(), QStringLiteral("business_rule_rejected")},
        {QStringLiteral("invalid_memory_document_response"),
         QStringLiteral("invalid_memory_document_response")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HarnessFailureTaxonomy::normalizeCapabilityCode(c.code), c.expected)
            << c.code.toStdString();
}

TEST(HarnessFailureTaxonomyTest, SafeMessageCleansAndCutsByCodePoints) {
    const QString smile = QStringLiteral("😀");
    QString exactly512;
    for (int i = 0; i < 256; ++i)
        exactly512 += QStringLiteral("中") + smile;  // a surrogate pair counts once
    EXPECT_EQ(HarnessFailureTaxonomy::safeMessage(exactly512), exactly512);

    const QString over = exactly512 + QStringLiteral("x");
    const QString cut = HarnessFailureTaxonomy::safeMessage(over);
    EXPECT_EQ(cut, exactly512.left(exactly512.size() - 2) + QChar(0x2026));
    EXPECT_EQ(cut.toUcs4().size(), 512);

    const QString controls = QStringLiteral("a\u0007b\tc\nd\re\u000bf\u007fg") + QChar(0) + QChar(0x80);
    EXPECT_EQ(HarnessFailureTaxonomy::safeMessage(controls),
              QStringLiteral("a\uFFFDb\tc\nd\re\uFFFDf\uFFFDg\uFFFD") + QChar(0x80));
}

TEST(CapabilityExecutionOutcomeTest, FailureOutcomesTakeTheTable) {
    const auto timeout = CapabilityExecutionOutcome::failure(QStringLiteral("provider_timeout"));
    EXPECT_TRUE(timeout.retryable());
    EXPECT_EQ(timeout.suggestedAction(), HarnessFailureAction::retry);
    EXPECT_FALSE(timeout.callWasRegistered());
    EXPECT_EQ(
        failureTestCompact(timeout.providerOutput()),
        QStringLiteral(
            R"({"error":{"code":"provider_timeout","message":"Provider 网络传输超时。","retryable":true,"suggested_action":"retry"}})"));

    const auto unknown = CapabilityExecutionOutcome::failure(QStringLiteral("outcome_unknown"));
    EXPECT_FALSE(unknown.retryable());
    EXPECT_EQ(unknown.suggestedAction(), HarnessFailureAction::queryCurrentState);

    const auto unregistered =
        CapabilityExecutionOutcome::failure(QStringLiteral("invalid_memory_document_response"));
    EXPECT_EQ(unregistered.code(), QStringLiteral("invalid_memory_document_response"));
    EXPECT_EQ(unregistered.suggestedAction(), HarnessFailureAction::stop);
    EXPECT_FALSE(unregistered.retryable());
    EXPECT_EQ(unregistered.message(), HarnessFailureTaxonomy::defaultMessage());

    const auto malformed = CapabilityExecutionOutcome::failure(QStringLiteral("Bad-Code"));
    EXPECT_EQ(malformed.code(), QStringLiteral("business_rule_rejected"));
    EXPECT_EQ(malformed.message(), HarnessFailureTaxonomy::providerMessageFor(u"business_rule_rejected"));

    const auto own = CapabilityExecutionOutcome::failure(QStringLiteral("state_conflict"), std::nullopt, true,
                                                         QStringLiteral("订单已变化\u0007"));
    EXPECT_EQ(own.message(), QStringLiteral("订单已变化\uFFFD"));
    EXPECT_TRUE(own.callWasRegistered());
}

TEST(CapabilityExecutionOutcomeTest, ArgumentIssueInOutputAndSpecialAdoptionMessage) {
    const auto issue = CapabilityArgumentIssue{QStringLiteral("arguments.items[3]"),
                                               QStringLiteral("missing_field"), std::nullopt};
    const auto withIssue = CapabilityExecutionOutcome::failure(QStringLiteral("invalid_arguments"), issue);
    EXPECT_EQ(
        failureTestCompact(withIssue.providerOutput()),
        QStringLiteral(
            R"({"error":{"code":"invalid_arguments","message":"参数不符合能力契约，请修正后使用新的 call_id。","retryable":false,"suggested_action":"correct_arguments","argument_issue":{"path":"arguments.items[3]","reason":"missing_field"}}})"));
    const auto without = CapabilityExecutionOutcome::failure(QStringLiteral("invalid_arguments"));
    EXPECT_FALSE(without.providerOutput().value(u"error").toObject().contains(u"argument_issue"));

    const auto adoption = CapabilityExecutionOutcome::failure(
        QStringLiteral("reference_expired"),
        CapabilityArgumentIssue{QStringLiteral("arguments.adoptions[0]"),
                                QStringLiteral("same_preparation_version"), std::nullopt});
    EXPECT_TRUE(adoption.message()->startsWith(QStringLiteral("该adoptions成员属于另一原准备版本")));
    const auto other = CapabilityExecutionOutcome::failure(
        QStringLiteral("reference_expired"),
        CapabilityArgumentIssue{QStringLiteral("arguments.adoptions[0]"), QStringLiteral("published_ref"),
                                std::nullopt});
    EXPECT_EQ(other.message(),
              QStringLiteral("引用不属于当前任务运行态或已被替换，不能从历史文字恢复或改指其他记录。"));
}

TEST(CapabilityExecutionOutcomeTest, SuccessPublishingAndStoredFailures) {
    MemoryDocumentReference ref{
        QStringLiteral("t1"),
        {QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"), QStringLiteral("/a"), 2},
        QStringLiteral("M_") + QString(48, u'a')};
    const JsonObject result = failureTestParse(R"({"z":1,"a":[true]})").toObject();
    const auto success = CapabilityExecutionOutcome::success(CapabilityProjection(result, {ref}));
    EXPECT_EQ(failureTestCompact(success.providerOutput()), QStringLiteral(R"({"z":1,"a":[true]})"));
    EXPECT_TRUE(success.callWasRegistered());
    EXPECT_EQ(success.suggestedAction(), HarnessFailureAction::none);

    const JsonObject stored = failureTestParse(R"({"stored":1})").toObject();
    const auto published = success.published(stored, 7);
    EXPECT_EQ(published.replaySequence(), 7);
    EXPECT_EQ(failureTestCompact(published.providerOutput()), QStringLiteral(R"({"stored":1})"));
    EXPECT_TRUE(published.projection()->memoryDocumentReferences().isEmpty());

    const auto failure = CapabilityExecutionOutcome::failure(QStringLiteral("state_conflict"));
    const auto publishedFailure = failure.published(stored, 3);
    EXPECT_EQ(publishedFailure.replaySequence(), 3);
    EXPECT_EQ(failureTestCompact(publishedFailure.providerOutput()),
              failureTestCompact(failure.providerOutput()));

    // Retry flag and action come from the current table; "action" may stand for "suggested_action";
    // an issue in a reason the reader does not accept is dropped.
    const auto rebuilt = CapabilityExecutionOutcome::fromStoredFailureOutput(
        failureTestParse(
            R"({"error":{"code":"provider_timeout_retries_exhausted","message":"旧消息","retryable":false,)"
            R"("action":"stop","argument_issue":{"path":"arguments.a","reason":"union"}}})")
            .toObject());
    ASSERT_TRUE(rebuilt);
    EXPECT_TRUE(rebuilt->retryable());
    EXPECT_EQ(rebuilt->suggestedAction(), HarnessFailureAction::retry);
    EXPECT_EQ(rebuilt->message(), QStringLiteral("旧消息"));
    EXPECT_TRUE(rebuilt->callWasRegistered());
    EXPECT_FALSE(rebuilt->argumentIssue());
    EXPECT_FALSE(
        CapabilityExecutionOutcome::fromStoredFailureOutput(failureTestParse(R"({"rows":[]})").toObject()));

    const CapabilityFailure thrown(QStringLiteral("context_changed"), CapabilityOutcomeCertainty::confirmed);
    const auto fromThrown = CapabilityExecutionOutcome::fromFailure(thrown);
    EXPECT_TRUE(fromThrown.callWasRegistered());
    EXPECT_EQ(fromThrown.message(), QStringLiteral("交互上下文已变化，请重新规划。"));
}

TEST(CapabilityArgumentIssueTest, AcceptedStoredForms) {
    struct Case {
        const char* json;
        bool accepted;
        const char* field;
    } cases[] = {
        {R"({"path":"arguments.items[3]","reason":"missing_field"})", true, nullptr},
        {R"({"path":"arguments.items[3]","reason":"missing_field","field":null})", true, nullptr},
        {R"({"path":"arguments.?","reason":"unexpected_field"})", true, nullptr},
        {R"({"path":"arguments.items[3]","reason":"union"})", false, nullptr},
        {R"({"path":"arguments.items[3]\n","reason":"missing_field"})", false, nullptr},
        {R"({"path":"arguments.items[-1]","reason":"missing_field"})", false, nullptr},
        {R"({"path":"arguments.items[3]","reason":"missing_field","field":"qty"})", false, nullptr},
        {R"({"path":"arguments","reason":7})", false, nullptr},
        {R"(["arguments","text"])", false, nullptr},
        {R"({"path":"child_changes[0].fields[2].field","reason":"duplicate_field","field":"quantity"})", true,
         "quantity"},
        {R"({"path":"child_changes[0].fields[2].field","reason":"duplicate_field","field":"2nd"})", false,
         nullptr},
        {R"({"path":"child_changes[0].fields[2].field","reason":"duplicate_field","field":3})", false,
         nullptr},
        {R"({"path":"changes[1].field","reason":"invalid_unit_choice","field":"unit"})", true, "unit"},
        {R"({"path":"child_changes[1].operation","reason":"use_full_operation_from_latest_menu"})", true,
         nullptr},
        {R"({"path":"child_changes[1].rows","reason":"field_read_only","field":"a"})", false, nullptr},
        {R"({"path":"changes[1].field","reason":"missing_field","field":"a"})", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto issue = CapabilityArgumentIssue::fromJson(failureTestParse(c.json));
        ASSERT_EQ(issue.has_value(), c.accepted);
        if (issue) {
            EXPECT_EQ(issue->field.has_value(), c.field != nullptr);
            if (c.field) {
                EXPECT_EQ(*issue->field, QString::fromLatin1(c.field));
            }
        }
    }
    // Path length: 512 characters pass, 513 do not.
    QString path = QStringLiteral("arguments");
    while (path.size() + 2 <= 512)
        path += QStringLiteral(".a");
    if (path.size() < 512)
        path += QStringLiteral("b");
    ASSERT_EQ(path.size(), 512);
    JsonObject ok;
    ok.insert(QStringLiteral("path"), path);
    ok.insert(QStringLiteral("reason"), QStringLiteral("text"));
    EXPECT_TRUE(CapabilityArgumentIssue::fromJson(JsonValue(ok)));
    JsonObject tooLong = ok;
    tooLong.insert(QStringLiteral("path"), QString(path + u'c'));
    EXPECT_FALSE(CapabilityArgumentIssue::fromJson(JsonValue(tooLong)));

    const CapabilityArgumentIssue withField{QStringLiteral("changes[0].field"),
                                            QStringLiteral("unknown_field"), QStringLiteral("qty")};
    EXPECT_EQ(JsonWriter::write(JsonValue(withField.toJson())),
              QStringLiteral(R"({"path":"changes[0].field","reason":"unknown_field","field":"qty"})"));
    EXPECT_EQ(CapabilityArgumentIssue::fromJson(JsonValue(withField.toJson())), withField);
}

TEST(CapabilityFailureTest, CarriesItsFieldsAndConstants) {
    const CapabilityFailure failure(QStringLiteral("outcome_unknown"), CapabilityOutcomeCertainty::unknown);
    EXPECT_EQ(failure.certainty(), CapabilityOutcomeCertainty::unknown);
    EXPECT_STREQ(failure.what(), "outcome_unknown");
    EXPECT_EQ(CapabilityFailure::contextChanged().code(), QStringLiteral("context_changed"));
    EXPECT_EQ(CapabilityFailure::capabilityUnavailable().certainty(), CapabilityOutcomeCertainty::confirmed);
    EXPECT_EQ(CapabilityFailure::capabilityContractUnavailable().code(),
              QStringLiteral("capability_contract_unavailable"));
    EXPECT_EQ(capabilityOutcomeCertainties().name(CapabilityOutcomeCertainty::unknown),
              QStringLiteral("unknown"));
}

}  // namespace
