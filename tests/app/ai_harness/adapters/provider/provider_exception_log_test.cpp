#include "ai_harness/adapters/provider/provider_exception_log.h"
#include "ai_harness/adapters/provider/provider_timeout_retry_event.h"
#include "fake_clock.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QTimeZone>

namespace {

JsonObject captured(const JsonObject& fields, const QStringList& secrets = {}) {
    FakeClock clock;
    const ProviderExceptionLog log = ProviderExceptionLog::capture(fields, clock, secrets);
    return JsonReader::parse(log.diagnosticJson()).toObject();
}

TEST(ProviderExceptionLogTest, HeaderAndOrder) {
    FakeClock clock;
    const ProviderExceptionLog log =
        ProviderExceptionLog::capture(JsonObject{{"stage", "http_error"}, {"schema_version", 7}}, clock);
    EXPECT_EQ(log.diagnosticJson(),
              QStringLiteral(
                  R"({"schema_version":7,"recorded_at":"2026-01-01T00:00:00.000Z","stage":"http_error"})"));
}

TEST(ProviderExceptionLogTest, RedactsKeysAndTexts) {
    const JsonObject record = captured(
        JsonObject{
            {"X-Authorization", JsonValue("anything")},
            {"apiKey", 5},
            {"access-token", "a"},
            {"Refresh_Token", "b"},
            {"token", "c"},
            {"input_tokens", 12},
            {"message", "failed with bearer abc.def-123 \"x\""},
            {"raw_body", R"({"password" : "p\"w", "user":"u"})"},
            {"note", "key sk-ABCdef_12-3 and token=xyz; password: 'hunter2'"},
            {"embedded", "{\"v\":\"se\\\"cret\"} and plain se\"cret"},
            {"control", QStringLiteral("a\x01"
                                       "b\tc")},
        },
        {QStringLiteral("se\"cret")});
    for (const char* key : {"X-Authorization", "apiKey", "access-token", "Refresh_Token", "token"})
        EXPECT_EQ(record[QString::fromLatin1(key)], JsonValue("[REDACTED]")) << key;
    EXPECT_EQ(record[u"input_tokens"], JsonValue(12));
    EXPECT_EQ(record[u"message"], JsonValue("failed with Bearer [REDACTED] \"x\""));
    EXPECT_EQ(record[u"raw_body"], JsonValue(R"({"password" : "[REDACTED]", "user":"u"})"));
    EXPECT_EQ(record[u"note"], JsonValue("key [REDACTED] and token=[REDACTED]; password: '[REDACTED]'"));
    EXPECT_EQ(record[u"embedded"], JsonValue("{\"v\":\"[REDACTED]\"} and plain [REDACTED]"));
    EXPECT_EQ(record[u"control"], JsonValue(QStringLiteral("a\uFFFDb\tc")));
}

TEST(ProviderExceptionLogTest, Bounds) {
    JsonObject wide;
    for (int i = 0; i < 70; ++i)
        wide.insert(QStringLiteral("k%1").arg(i), i);
    JsonArray list;
    for (int i = 0; i < 40; ++i)
        list.append(i);
    JsonValue deep = "leaf";
    for (int i = 0; i < 13; ++i)
        deep = JsonArray{deep};
    const JsonObject record = captured(JsonObject{{"wide", wide}, {"list", list}, {"deep", deep}});
    EXPECT_EQ(record[u"wide"].toObject().size(), 64);
    EXPECT_EQ(record[u"list"].toArray().size(), 32);
    // deep sits at depth 1; its 12th nested list is at depth 13.
    JsonValue cursor = record[u"deep"];
    for (int i = 0; i < 11; ++i)
        cursor = cursor[qsizetype(0)];
    EXPECT_EQ(cursor[qsizetype(0)], JsonValue("[TRUNCATED]"));

    JsonArray many;
    for (int i = 0; i < 30; ++i)
        many.append(JsonArray{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const JsonObject budget = captured(JsonObject{{"a", many}});
    // The top map, its two header values and the list take 4 nodes; each row takes 11. The
    // 257th node is the last item of row 22.
    const JsonArray rows = budget[u"a"].toArray();
    EXPECT_EQ(rows[21], JsonValue(JsonArray{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(rows[22], JsonValue(JsonArray{1, 2, 3, 4, 5, 6, 7, 8, 9, "[TRUNCATED]"}));
    EXPECT_EQ(rows[23], JsonValue("[TRUNCATED]"));

    const QString exact(16384, u'a');
    EXPECT_EQ(captured(JsonObject{{"t", exact}})[u"t"], JsonValue(exact));
    EXPECT_EQ(captured(JsonObject{{"t", QString(exact + u'b')}})[u"t"],
              JsonValue(QString(exact + QStringLiteral("\n[TRUNCATED]"))));
}

TEST(ProviderExceptionLogTest, UpstreamError) {
    EXPECT_EQ(ProviderExceptionLog::upstreamError(QStringLiteral(
                  R"({"error":{"code":"x","message":"m","flag":true,"param":null,"http_status":400}})")),
              (JsonObject{{"code", "x"}, {"message", "m"}, {"http_status", 400}}));
    EXPECT_EQ(ProviderExceptionLog::upstreamError(
                  QStringLiteral(R"({"code":"relay","upstreamError":{"type":"t","request_id":"r"}})"), true),
              (JsonObject{{"type", "t"}, {"request_id", "r"}}));
    EXPECT_EQ(ProviderExceptionLog::upstreamError(QStringLiteral(R"({"other":1})")), std::nullopt);
    EXPECT_EQ(ProviderExceptionLog::upstreamError(QStringLiteral("<html>")), std::nullopt);
    EXPECT_EQ(ProviderExceptionLog::upstreamError(QStringLiteral("[1]")), std::nullopt);
}

TEST(ProviderTimeoutRetryEventTest, LabelsAndReasons) {
    ProviderTimeoutRetryEvent event{"e1",
                                    ProviderTimeoutRetryState::retrying,
                                    0,
                                    2,
                                    2,
                                    "provider_timeout",
                                    QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc())};
    EXPECT_EQ(event.label(), QStringLiteral("超时重试：短重试第 2/3 次（累计 2 次）"));
    event.round = 1;
    EXPECT_EQ(event.label(), QStringLiteral("超时重试：长重试第 1/3 轮，第 2/3 次（累计 2 次）"));
    event.state = ProviderTimeoutRetryState::exhausted;
    EXPECT_EQ(event.label(), QStringLiteral("多次重试失败（累计 2 次），已停止重试"));
    event.state = ProviderTimeoutRetryState::recovered;
    EXPECT_EQ(event.label(), QStringLiteral("超时重试成功（累计 2 次）"));
    event.state = ProviderTimeoutRetryState::waiting;
    event.phase = "something_new";
    EXPECT_EQ(event.label(),
              QStringLiteral("等待条件变化：模型服务尚未完成当前请求；原请求和已完成步骤保留，可停止"));
    event.phase = "relay_status_invalid";
    const QDateTime retryAt(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    event.retryAt = retryAt;
    EXPECT_EQ(event.label(), QStringLiteral("正在恢复：原转发请求是否接受仍未证实；下次尝试 ") +
                                 retryAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                                 QStringLiteral("，可停止"));
    EXPECT_EQ(ProviderTimeoutRetryEvent::recoveryReasonFor("provider_request_timeout"),
              QStringLiteral("模型服务响应超时"));
    EXPECT_EQ(ProviderTimeoutRetryEvent::recoveryReasonFor("execution_call_budget"),
              QStringLiteral("已达到明确设置的工具调用预算"));
}

TEST(ProviderTimeoutRetryEventTest, JsonRoundTrip) {
    const ProviderTimeoutRetryEvent event{"e1",
                                          ProviderTimeoutRetryState::waiting,
                                          1,
                                          3,
                                          4,
                                          "relay_rate_limited",
                                          QDateTime(QDate(2026, 1, 1), QTime(1, 2, 3, 456), QTimeZone::utc()),
                                          QDateTime(QDate(2026, 1, 1), QTime(9, 2, 3), QTimeZone(28800))};
    const JsonObject json = event.toJson();
    EXPECT_EQ(
        JsonWriter::write(json),
        QStringLiteral(
            R"({"type":"harness_provider_timeout_retry","id":"e1","state":"waiting","round":1,"attempt":3,"total_retries":4,"phase":"relay_rate_limited","recorded_at":"2026-01-01T01:02:03.456Z","retry_at":"2026-01-01T01:02:03.000Z"})"));
    const ProviderTimeoutRetryEvent back = ProviderTimeoutRetryEvent::fromJson(json);
    EXPECT_EQ(back.id, event.id);
    EXPECT_EQ(back.state, event.state);
    EXPECT_EQ(back.totalRetries, 4);
    EXPECT_EQ(back.recordedAt, event.recordedAt);
    EXPECT_EQ(back.retryAt, event.retryAt);

    JsonObject unknown = json;
    unknown.insert("state", "sleeping");
    EXPECT_THROW(ProviderTimeoutRetryEvent::fromJson(unknown), ArgumentError);
    JsonObject missing = json;
    missing.remove(u"round");
    EXPECT_THROW(ProviderTimeoutRetryEvent::fromJson(missing), FormatException);
    JsonObject noRetry = json;
    noRetry.remove(u"retry_at");
    EXPECT_EQ(ProviderTimeoutRetryEvent::fromJson(noRetry).retryAt, std::nullopt);
}

}  // namespace
