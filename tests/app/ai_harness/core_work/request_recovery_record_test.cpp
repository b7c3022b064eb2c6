#include "ai_harness/core/request_recovery_record.h"

#include "work_test_support.h"

namespace {

using namespace work_test;

// The golden texts were written independently of this code from the field table.
const char* const kRequestRecoveryCreated =
    R"({"work_id":"w1","turn_id":"t1","request_id":"r1","revision":0,"generation":0,"attempt":0,"sequence":3,)"
    R"("context_generation":1,"source_sequence":7,"selection_fingerprint":"sel","profile_fingerprint":"prof",)"
    R"("catalog_fingerprint":"cat","input_ids":["input:s1","input:s2"],"response_item_ids":null,)"
    R"("observed_item_ids":[],"provider_epoch":2,"continue_intent":true,"phase":"active","purpose":"business",)"
    R"("reason":null,"response_id":null,"relay_attempt_id":null,"retry_of_relay_attempt_id":null,)"
    R"("next_attempt_at":null,"status_query":false,"evidence":null,"failure_phase":null,)"
    R"("calendar_utc":"2025-03-01T00:30:00.000Z","calendar_offset":480,"root_work_id":"w1","root_turn_id":"t1",)"
    R"("execution_budget":{"total_milliseconds":60000,"max_responses":null,"max_calls":40,)"
    R"("elapsed_milliseconds":1234,"responses":2,"calls":3},"failures":0,"deterministic_failures":0,)"
    R"("deterministic_code":null})";

RequestRecoveryRecord requestRecoveryTestRecord() {
    RequestRecoveryRecord r;
    r.workId = QStringLiteral("w1");
    r.turnId = QStringLiteral("t1");
    r.requestId = QStringLiteral("r1");
    r.sequence = 3;
    r.contextGeneration = 1;
    r.sourceSequence = 7;
    r.selectionFingerprint = QStringLiteral("sel");
    r.profileFingerprint = QStringLiteral("prof");
    r.catalogFingerprint = QStringLiteral("cat");
    r.inputIds = {QStringLiteral("input:s1"), QStringLiteral("input:s2")};
    r.providerEpoch = 2;
    r.calendarUtc = QStringLiteral("2025-03-01T00:30:00.000Z");
    r.calendarOffset = 480;
    r.rootWorkId = QStringLiteral("w1");
    r.rootTurnId = QStringLiteral("t1");
    r.executionBudget = budget();
    return r;
}

TEST(RequestRecoveryRecordTest, StoredFormIsByteStable) {
    const auto record = requestRecoveryTestRecord();
    const QString text = compact(record.toJson());
    EXPECT_EQ(text, QString::fromUtf8(kRequestRecoveryCreated));
    EXPECT_EQ(sha256(text), QByteArray("a0081070cbc0e27d4b0d0d38e3668f97a605b1f253a1767ac5fc84071f26c794"));
    EXPECT_EQ(compact(RequestRecoveryRecord::fromJson(parse(kRequestRecoveryCreated)).toJson()), text);
}

TEST(RequestRecoveryRecordTest, AdvancedRecordRoundTripsWithUtcNextAttempt) {
    RequestRecoveryRecord::Advance change;
    change.reason = QStringLiteral("provider_timeout");
    // Held in another zone in memory; written in UTC with "Z".
    change.nextAttemptAt = utc(2025, 3, 1, 0, 30, 1).toOffsetFromUtc(8 * 3600);
    change.evidence = ProviderRecoveryEvidence::acceptedAttempt;
    change.failurePhase = QStringLiteral("request");
    change.failures = 1;
    change.responseItemIds = QStringList{QStringLiteral("i9")};
    change.observedItemIds = QStringList{QStringLiteral("i8")};
    const auto next = requestRecoveryTestRecord().advance(RequestRecoveryPhase::recovering, change);
    const QString text = compact(next.toJson());
    EXPECT_EQ(sha256(text), QByteArray("d5e27040caf9f651442a91f036625fe08b6586ea8a42b10a79695faccf2caf6f"))
        << text.toStdString();
    EXPECT_EQ(compact(RequestRecoveryRecord::fromJson(JsonReader::parse(text)).toJson()), text);
}

TEST(RequestRecoveryRecordTest, AdvanceRules) {
    RequestRecoveryRecord base = requestRecoveryTestRecord();
    base.reason = QStringLiteral("provider_timeout");
    base.nextAttemptAt = utc(2025, 3, 1);
    base.responseId = QStringLiteral("resp_1");
    base.observedItemIds = {QStringLiteral("i1")};
    base.relayAttemptId = QStringLiteral("relay1");
    base.failures = 2;

    const auto plain = base.advance(RequestRecoveryPhase::waiting);
    EXPECT_EQ(plain.revision, 1);
    EXPECT_FALSE(plain.reason);
    EXPECT_FALSE(plain.nextAttemptAt);
    EXPECT_EQ(plain.responseId, QStringLiteral("resp_1"));
    EXPECT_EQ(plain.relayAttemptId, QStringLiteral("relay1"));
    EXPECT_EQ(plain.failures, 2);
    EXPECT_EQ(plain.phase, RequestRecoveryPhase::waiting);

    RequestRecoveryRecord::Advance fresh;
    fresh.newAttempt = true;
    fresh.statusQuery = false;
    const auto resend = base.advance(RequestRecoveryPhase::active, fresh);
    EXPECT_TRUE(resend.observedItemIds.isEmpty());
    EXPECT_FALSE(resend.responseId);
    EXPECT_EQ(resend.attempt, 1);
    EXPECT_EQ(resend.generation, 1);

    RequestRecoveryRecord::Advance query;
    query.newAttempt = true;
    query.statusQuery = true;
    const auto status = base.advance(RequestRecoveryPhase::active, query);
    EXPECT_EQ(status.observedItemIds, QStringList{QStringLiteral("i1")});
    EXPECT_EQ(status.responseId, QStringLiteral("resp_1"));
    EXPECT_TRUE(status.statusQuery);

    RequestRecoveryRecord::Advance takeOver;
    takeOver.newGeneration = true;
    const auto owned = base.advance(RequestRecoveryPhase::active, takeOver);
    EXPECT_EQ(owned.generation, 1);
    EXPECT_EQ(owned.attempt, 0);

    RequestRecoveryRecord::Advance relay;
    relay.clearResponseId = true;
    relay.responseId = QStringLiteral("resp_2");
    const auto relayed = base.advance(RequestRecoveryPhase::active, relay);
    EXPECT_TRUE(relayed.observedItemIds.isEmpty());
    EXPECT_EQ(relayed.responseId, QStringLiteral("resp_2"));
}

TEST(RequestRecoveryRecordTest, SameBoundaryIgnoresProgressButNotInputOrder) {
    const auto a = requestRecoveryTestRecord();
    RequestRecoveryRecord::Advance change;
    change.newAttempt = true;
    change.responseId = QStringLiteral("resp");
    change.failures = 3;
    EXPECT_TRUE(a.sameBoundary(a.advance(RequestRecoveryPhase::waiting, change)));

    const std::function<void(RequestRecoveryRecord&)> differences[] = {
        [](RequestRecoveryRecord& r) { std::swap(r.inputIds[0], r.inputIds[1]); },
        [](RequestRecoveryRecord& r) { r.rootWorkId.reset(); },
        [](RequestRecoveryRecord& r) { r.providerEpoch = 3; },
        [](RequestRecoveryRecord& r) { r.calendarOffset = 0; },
        [](RequestRecoveryRecord& r) { r.purpose = ModelTurnPurpose::compaction; },
        [](RequestRecoveryRecord& r) { r.catalogFingerprint = QStringLiteral("other"); },
        [](RequestRecoveryRecord& r) { r.sourceSequence = 8; },
    };
    for (const auto& differ : differences) {
        RequestRecoveryRecord b = a;
        differ(b);
        EXPECT_FALSE(a.sameBoundary(b));
    }
}

TEST(RequestRecoveryRecordTest, ReaderDefaultsOptionalListsAndRefusesBadValues) {
    JsonObject minimal = parse(kRequestRecoveryCreated).toObject();
    minimal.remove(u"observed_item_ids");
    minimal.remove(u"response_item_ids");
    minimal.remove(u"execution_budget");
    const auto read = RequestRecoveryRecord::fromJson(JsonValue(minimal));
    EXPECT_TRUE(read.observedItemIds.isEmpty());
    EXPECT_FALSE(read.responseItemIds);
    const QString written = compact(read.toJson());
    EXPECT_TRUE(written.contains(QStringLiteral("\"response_item_ids\":null,\"observed_item_ids\":[]")));

    const std::pair<const char*, JsonValue> broken[] = {
        {"phase", JsonValue(QStringLiteral("paused"))},
        {"purpose", JsonValue(QStringLiteral("chat"))},
        {"revision", JsonValue(QStringLiteral("0"))},
        {"attempt", JsonValue(1.5)},
        {"input_ids", JsonValue(JsonArray{1})},
        {"continue_intent", JsonValue()},
        {"evidence", JsonValue(QStringLiteral("guess"))},
        {"next_attempt_at", JsonValue(QStringLiteral("soon"))},
    };
    for (const auto& [key, value] : broken) {
        JsonObject o = parse(kRequestRecoveryCreated).toObject();
        o.insert(QString::fromLatin1(key), value);
        EXPECT_THROW(RequestRecoveryRecord::fromJson(JsonValue(o)), FormatException) << key;
    }
    JsonObject missing = parse(kRequestRecoveryCreated).toObject();
    missing.remove(u"failures");
    EXPECT_THROW(RequestRecoveryRecord::fromJson(JsonValue(missing)), FormatException);
}

}  // namespace
