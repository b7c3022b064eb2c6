#include "ai_harness/core/memory_document_reference.h"
#include "ai_harness/core/skill_records.h"

#include "work_test_support.h"

namespace {

using namespace work_test;

TEST(SkillRecordsTest, CatalogReadsSortsAndRefuses) {
    const auto catalog = skillCatalog(parse(
        R"([{"name":"b","description":"B 技能","trigger_operations":["order.query.list"]},{"name":"a","description":"A"}])"));
    ASSERT_EQ(catalog.size(), 2);
    EXPECT_EQ(catalog[0].name, QStringLiteral("a"));
    EXPECT_TRUE(catalog[0].triggerOperations.isEmpty());
    EXPECT_EQ(
        compact(catalog[1].toJson()),
        QStringLiteral(R"({"name":"b","description":"B 技能","trigger_operations":["order.query.list"]})"));
    const std::pair<const char*, const char*> cases[] = {
        {R"({})", "Invalid skill catalog"},
        {R"([{"name":"a","description":"A","title":"x"}])", "Invalid skill object"},
        {R"([{"name":"a","description":"A"},{"name":"a","description":"B"}])", "Duplicate skill name"},
        {R"([{"name":"a-","description":"A"}])", "Invalid skill name"},
        {R"([{"name":"a--b","description":"A"}])", "Invalid skill name"},
        {R"([{"name":"Ab","description":"A"}])", "Invalid skill name"},
        {R"([{"name":"a","description":" \t　"}])", "Invalid skill text"},
        {R"([{"name":"a","description":"A","trigger_operations":["order.query.list","order.query.list"]}])",
         "Invalid skill triggers"},
        {R"([{"name":"a","description":"A","trigger_operations":["order"]}])", "Invalid skill triggers"},
        {R"([{"name":"a","description":"A","trigger_operations":["Order.query"]}])",
         "Invalid skill triggers"},
    };
    for (const auto& [json, message] : cases)
        EXPECT_EQ(messageOf<FormatException>([&] { skillCatalog(parse(json)); }), QString::fromUtf8(message))
            << json;
}

TEST(SkillRecordsTest, NameLengthBlankSetAndContent) {
    const QString name128 = QStringLiteral("a") + QString(127, u'b');
    EXPECT_EQ(skillName(JsonValue(name128)), name128);
    EXPECT_THROW(skillName(JsonValue(name128 + u'b')), FormatException);
    EXPECT_EQ(skillText(JsonValue(QStringLiteral("\u0085"))), QStringLiteral("\u0085"));
    EXPECT_FALSE(skillTextIsNonBlank(QStringLiteral("\u2000\u202f\u3000\u001c")));
    const auto content = SkillContent::fromJson(parse(R"({"content":"步骤","name":"s","description":"d"})"));
    EXPECT_EQ(compact(content.toJson()),
              QStringLiteral(R"({"name":"s","description":"d","content":"步骤"})"));
    EXPECT_THROW(SkillContent::fromJson(
                     parse(R"({"name":"s","description":"d","content":"x","trigger_operations":[]})")),
                 FormatException);
    QStringList many;
    for (int i = 0; i < 600; ++i)
        many << QStringLiteral("op.n%1").arg(i);
    JsonArray longList;
    for (const QString& id : many)
        longList.append(id);
    EXPECT_THROW(skillTriggerOperations(JsonValue(longList)), FormatException);
}

const char* const kSkillMemoryDocumentId = "0f8fad5b-d9cb-469f-a165-70867728950e";

TEST(MemoryDocumentReferenceTest, DerivationIsBoundToWorkTenantAndDocument) {
    const MemoryDocumentIdentity identity{QString::fromLatin1(kSkillMemoryDocumentId),
                                          QStringLiteral("/厂规/a.md"), 3};
    const auto reference =
        MemoryDocumentReference::forWork(identity, QStringLiteral("t1"), QStringLiteral("w1"));
    // Computed independently: "M_" + sha256('["w1","t1","<document id>"]')[:48].
    EXPECT_EQ(reference.reference, QStringLiteral("M_0ba57e52bf6167174453ab866d9bbfc684d638a8b551121d"));
    EXPECT_EQ(
        MemoryDocumentReference::derive(QStringLiteral("工作"), QStringLiteral("t1"), identity.documentId),
        QStringLiteral("M_10a5ff3e7fd5530528c2fb4d4f477f385c6727e140471a39"));
    auto otherVersion = identity;
    otherVersion.version = 9;
    EXPECT_EQ(
        MemoryDocumentReference::forWork(otherVersion, QStringLiteral("t1"), QStringLiteral("w1")).reference,
        reference.reference);
    EXPECT_EQ(
        compact(reference.publicFields()),
        QStringLiteral(
            R"({"path":"/厂规/a.md","version":3,"reference":"M_0ba57e52bf6167174453ab866d9bbfc684d638a8b551121d"})"));
}

TEST(MemoryDocumentReferenceTest, IdentityParsing) {
    const auto object = [](const char* id, const char* path, JsonValue version) {
        return JsonValue(JsonObject{{QStringLiteral("documentId"), QString::fromLatin1(id)},
                                    {QStringLiteral("path"), QString::fromUtf8(path)},
                                    {QStringLiteral("version"), version}});
    };
    EXPECT_TRUE(MemoryDocumentIdentity::tryParse(object(kSkillMemoryDocumentId, "/a", 1)));
    EXPECT_FALSE(MemoryDocumentIdentity::tryParse(object("0F8FAD5B-D9CB-469F-A165-70867728950E", "/a", 1)));
    EXPECT_FALSE(MemoryDocumentIdentity::tryParse(object(kSkillMemoryDocumentId, "/", 1)));
    EXPECT_FALSE(MemoryDocumentIdentity::tryParse(object(kSkillMemoryDocumentId, "/a/", 1)));
    EXPECT_FALSE(MemoryDocumentIdentity::tryParse(object(kSkillMemoryDocumentId, "a", 1)));
    EXPECT_FALSE(MemoryDocumentIdentity::tryParse(object(kSkillMemoryDocumentId, "/a", 0)));
    EXPECT_FALSE(MemoryDocumentIdentity::tryParse(JsonValue(QStringLiteral("x"))));
}

TEST(MemoryDocumentReferenceTest, PrivateJsonRoundTripAndLenientReading) {
    const MemoryDocumentIdentity identity{QString::fromLatin1(kSkillMemoryDocumentId), QStringLiteral("/a"),
                                          2};
    const auto reference =
        MemoryDocumentReference::forWork(identity, QStringLiteral("t1"), QStringLiteral("w1"));
    const QString text = MemoryDocumentReference::writePrivateJson({reference});
    EXPECT_EQ(text, QStringLiteral(R"([{"path":"/a","version":2,"reference":")") + reference.reference +
                        QStringLiteral(R"(","tenantId":"t1","documentId":")") +
                        QString::fromLatin1(kSkillMemoryDocumentId) + QStringLiteral("\"}]"));
    EXPECT_EQ(MemoryDocumentReference::readPrivateJson(text), QList<MemoryDocumentReference>{reference});
    EXPECT_TRUE(MemoryDocumentReference::readPrivateJson(QStringLiteral("not json")).isEmpty());
    EXPECT_TRUE(MemoryDocumentReference::readPrivateJson(std::nullopt).isEmpty());
    EXPECT_TRUE(MemoryDocumentReference::readPrivateJson(QStringLiteral("{}")).isEmpty());
    JsonArray mixed = JsonReader::parse(text).toArray();
    JsonObject noTenant = mixed.at(0).toObject();
    noTenant.remove(u"tenantId");
    mixed.append(noTenant);
    mixed.append(3);
    EXPECT_EQ(MemoryDocumentReference::readPrivateJson(JsonWriter::write(JsonValue(mixed))).size(), 1);
}

TEST(MemoryDocumentReferenceTest, PublishedItemsAnywhereInTheOutput) {
    const QString ref = QStringLiteral("M_") + QString(48, u'a');
    const JsonObject output =
        parse(
            QStringLiteral(
                R"({"result":{"docs":[{"reference":"%1","path":"/a","version":3},)"
                R"({"reference":"%1","path":"/b","version":"3"}]},"reference":"M_short","path":"/c","version":1})")
                .arg(ref)
                .toUtf8()
                .constData())
            .toObject();
    const auto items = MemoryDocumentReference::publishedItems(output);
    EXPECT_EQ(items, (QSet<MemoryDocumentPublishedItem>{{ref, QStringLiteral("/a"), 3}}));
}

}  // namespace
