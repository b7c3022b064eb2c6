#include "services/local_cache/local_cache_api.h"

#include "utils/errors.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>

namespace {

JsonValue protocolTestJson(const char* text) {
    return JsonReader::parse(QByteArray(text));
}

}  // namespace

TEST(LocalCacheProtocol, PathsFollowTheSourceNames) {
    EXPECT_EQ(LocalCacheProtocol::capabilityPath(), u"local-cache/r/capability.ajax");
    EXPECT_EQ(LocalCacheProtocol::sourcePath(LocalCacheSource::master, "head"),
              u"local-cache/r/master/head.ajax");
    EXPECT_EQ(LocalCacheProtocol::sourcePath(LocalCacheSource::tenant, "resolve"),
              u"local-cache/r/tenant/resolve.ajax");
}

TEST(LocalCacheProtocol, ReadsCapabilityWithAndWithoutNamespaces) {
    const auto capability = LocalCacheProtocol::readCapability(protocolTestJson(
        R"({"protocolVersion":1,"schemaVersion":1,"namespaces":[)"
        R"({"namespace":"user","source":"master","objectIdType":"encryptedLongString","schemaVersion":1,"allowsPhysicalDelete":false},)"
        R"({"namespace":"unit","source":"tenant","objectIdType":"plainLongString","schemaVersion":2,"allowsPhysicalDelete":true}]})"));
    EXPECT_EQ(capability.protocolVersion, 1);
    ASSERT_EQ(capability.namespaces.size(), 2u);
    EXPECT_EQ(capability.namespaces[1].namespace_, u"unit");
    EXPECT_EQ(capability.namespaces[1].revisionDomain, LocalCacheRevisionDomain::tenant);
    EXPECT_EQ(capability.namespaces[1].objectIdType, LocalCacheObjectIdType::plainLongString);
    EXPECT_EQ(capability.namespaces[1].schemaVersion, 2);
    EXPECT_TRUE(capability.namespaces[1].allowsPhysicalDelete);
    EXPECT_TRUE(LocalCacheProtocol::readCapability(
                    protocolTestJson(R"({"protocolVersion":2.0,"schemaVersion":1,"namespaces":null})"))
                    .namespaces.empty());
}

TEST(LocalCacheProtocol, ReadsHeadsAndRefusesMalformedOnes) {
    const auto head = LocalCacheProtocol::readHead(protocolTestJson(
        R"({"source":"tenant","currentRevision":120,"minAvailableRevision":40,"protocolVersion":1,"schemaVersion":1})"));
    EXPECT_EQ(head.source, LocalCacheSource::tenant);
    EXPECT_EQ(head.currentRevision, 120);
    EXPECT_EQ(head.minAvailableRevision, 40);
    for (
        const char* bad : {
            R"({"source":"tenant","currentRevision":"120","minAvailableRevision":40,"protocolVersion":1,"schemaVersion":1})",
            R"({"source":"tenant","currentRevision":120,"minAvailableRevision":40,"schemaVersion":1})",
            R"({"source":"other","currentRevision":120,"minAvailableRevision":40,"protocolVersion":1,"schemaVersion":1})",
            R"([1,2])",
        }) {
        EXPECT_THROW(LocalCacheProtocol::readHead(protocolTestJson(bad)), FormatException) << bad;
    }
    try {
        LocalCacheProtocol::readHead(JsonValue());
        FAIL() << "no failure";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), u"Empty Local-cache response");
    }
}

TEST(LocalCacheProtocol, ReadsChangePages) {
    const auto page = LocalCacheProtocol::readChangePage(protocolTestJson(
        R"({"source":"tenant","targetRevision":90,"safeCursor":85,"nextPageToken":"t-2","changes":[)"
        R"({"operation":"upsert","revision":84,"namespace":"unit","objectId":"u1","payload":{"id":"u1","sts":"Y"}},)"
        R"({"operation":"evict","revision":85,"namespace":"unit","objectId":"u2","payload":{"id":"u2","sts":"N"}}]})"));
    EXPECT_EQ(page.source, LocalCacheSource::tenant);
    EXPECT_EQ(page.targetRevision, 90);
    EXPECT_EQ(page.safeCursor, 85);
    EXPECT_EQ(page.nextPageToken, QStringLiteral("t-2"));
    ASSERT_EQ(page.changes.size(), 2);
    EXPECT_EQ(page.changes[0].operation, LocalCacheOperation::upsert);
    EXPECT_EQ(page.changes[0].payload->value(u"id").toString(), u"u1");
    EXPECT_EQ(page.changes[1].operation, LocalCacheOperation::evict);
    EXPECT_EQ(page.changes[1].revision, 85);
    EXPECT_EQ(page.changes[1].objectId, u"u2");
    EXPECT_FALSE(page.changes[1].payload.has_value());  // an evict's payload is never read

    const auto last = LocalCacheProtocol::readChangePage(
        protocolTestJson(R"({"source":"master","targetRevision":3,"safeCursor":3,"nextPageToken":null})"));
    EXPECT_FALSE(last.nextPageToken.has_value());
    EXPECT_TRUE(last.changes.isEmpty());

    try {
        LocalCacheProtocol::readChangePage(protocolTestJson(
            R"({"source":"master","targetRevision":3,"safeCursor":3,"changes":[{"operation":"touch","revision":1}]})"));
        FAIL() << "no failure";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), u"Unknown Local-cache operation: touch");
    }
    // An upsert must carry its payload.
    EXPECT_THROW(LocalCacheProtocol::readChangePage(protocolTestJson(
                     R"({"source":"master","targetRevision":3,"safeCursor":3,"changes":[)"
                     R"({"operation":"upsert","revision":1,"namespace":"user","objectId":"a"}]})")),
                 FormatException);
}

TEST(LocalCacheProtocol, ReadsSnapshotPagesAndResolvedObjects) {
    const auto page = LocalCacheProtocol::readSnapshotPage(protocolTestJson(
        R"({"source":"master","namespace":"role","baselineRevision":17,"payloads":[{"id":"r1","sts":"Y"}]})"));
    EXPECT_EQ(page.namespace_, u"role");
    EXPECT_EQ(page.baselineRevision, 17);
    EXPECT_FALSE(page.nextPageToken.has_value());
    ASSERT_EQ(page.payloads.size(), 1);
    EXPECT_TRUE(LocalCacheProtocol::readSnapshotPage(
                    protocolTestJson(
                        R"({"source":"master","namespace":"role","baselineRevision":17,"payloads":null})"))
                    .payloads.isEmpty());

    const auto objects = LocalCacheProtocol::readResolved(protocolTestJson(
        R"({"objects":[{"objectId":"a","state":"active","payload":{"id":"a"}},{"objectId":"b","state":"missing"},)"
        R"({"objectId":"c","state":"deactivated","payload":null}]})"));
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects[0].state, LocalCacheResolvedState::active);
    EXPECT_TRUE(objects[0].payload.has_value());
    EXPECT_EQ(objects[1].state, LocalCacheResolvedState::missing);
    EXPECT_FALSE(objects[2].payload.has_value());
    EXPECT_TRUE(LocalCacheProtocol::readResolved(protocolTestJson("{}")).isEmpty());
    EXPECT_THROW(LocalCacheProtocol::readResolved(
                     protocolTestJson(R"({"objects":[{"objectId":"a","state":"gone"}]})")),
                 FormatException);
}

TEST(LocalCacheProtocol, MapsTheTwoPagingFailures) {
    const JsonValue reset = protocolTestJson(
        R"({"code":"LOCAL_CACHE_RESET_REQUIRED","source":"tenant","cursor":3,"minAvailableRevision":10,"currentRevision":50})");
    EXPECT_THROW(LocalCacheProtocol::throwKnownPagingError(409, reset), LocalCacheResetRequired);
    EXPECT_NO_THROW(LocalCacheProtocol::throwKnownPagingError(400, reset));
    EXPECT_NO_THROW(LocalCacheProtocol::throwKnownPagingError(409, protocolTestJson(R"({"code":"OTHER"})")));
    EXPECT_NO_THROW(LocalCacheProtocol::throwKnownPagingError(
        409, JsonValue(QStringLiteral("LOCAL_CACHE_RESET_REQUIRED"))));
    EXPECT_THROW(
        LocalCacheProtocol::throwKnownPagingError(
            409, protocolTestJson(R"({"code":"LOCAL_CACHE_RESET_REQUIRED","source":"tenant","cursor":3})")),
        FormatException);

    const JsonValue token = protocolTestJson(R"({"code":"LOCAL_CACHE_INVALID_PAGE_TOKEN"})");
    try {
        LocalCacheProtocol::throwKnownPagingError(400, token);
        FAIL() << "no failure";
    } catch (const LocalCacheInvalidPageToken& e) {
        EXPECT_EQ(e.message(), u"Invalid Local-cache page token");
    }
    EXPECT_NO_THROW(LocalCacheProtocol::throwKnownPagingError(409, token));
    EXPECT_NO_THROW(
        LocalCacheProtocol::throwKnownPagingError(400, protocolTestJson(R"({"code":"BAD_REQUEST"})")));
}

TEST(LocalCacheProtocol, NamesFailureTypesForTheReports) {
    const auto name = [](auto error) { return localCacheErrorTypeName(std::make_exception_ptr(error)); };
    EXPECT_EQ(name(StateError(QStringLiteral("x"))), u"StateError");
    EXPECT_EQ(name(LocalCacheResetRequired()), u"LocalCacheResetRequired");
    EXPECT_EQ(name(LocalCacheInvalidPageToken()), u"LocalCacheInvalidPageToken");
    EXPECT_EQ(name(std::runtime_error("x")), u"Exception");
}
