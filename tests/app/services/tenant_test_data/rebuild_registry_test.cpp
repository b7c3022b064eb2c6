#include "rebuild_test_handlers.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

using Mutation = std::function<void(JsonObject& document)>;

JsonObject& registryTestManifest(JsonObject& document) {
    return document.find(u"manifest")->mutableObject();
}

JsonArray& registryTestData(JsonObject& document) {
    return document.find(u"data")->mutableArray();
}

QString registryTestFailure(const Mutation& mutate) {
    auto registry = rebuildTestRegistry();
    JsonObject document = rebuildTestDocument();
    mutate(document);
    const qsizetype count = document.value(u"data").isArray() ? document.value(u"data").toArray().size() : 0;
    try {
        registry->registerTemplate(document, rebuildTestLabels(static_cast<int>(count)));
    } catch (const FormatException& error) {
        EXPECT_TRUE(registry->manifests().isEmpty()) << "a failing template stayed registered";
        return error.message();
    }
    return QStringLiteral("<registered>");
}

}  // namespace

TEST(RebuildRegistryTest, RegistersASoundTemplateWithEntriesChecksAndManifest) {
    auto registry = rebuildTestRegistry();
    const RebuildTemplate& registered = registry->registerTemplate(rebuildTestDocument(), rebuildTestLabels(3));
    EXPECT_EQ(registered.manifest.identity(), QStringLiteral("demo@1"));
    EXPECT_EQ(registered.manifest.requiredResources,
              (QStringList{QStringLiteral("test_item_w"), QStringLiteral("test_item_r")}));
    ASSERT_EQ(registered.entries.size(), 3);
    EXPECT_EQ(registered.entries.at(1).key, QStringLiteral("b"));
    EXPECT_EQ(registered.entries.at(1).data->references(), QSet<QString>{QStringLiteral("a")});
    ASSERT_EQ(registered.checks.size(), 1);
    EXPECT_EQ(registered.checks.at(0).kind, QStringLiteral("test-check-v1"));
    ASSERT_EQ(registry->manifests().size(), 1);
    EXPECT_EQ(registry->manifests().at(0).name, QStringLiteral("演示车间"));
    EXPECT_EQ(&registry->require(QStringLiteral("demo"), QStringLiteral("1")), &registered);
    try {
        registry->require(QStringLiteral("demo"), QStringLiteral("2"));
        FAIL() << "an unknown version was found";
    } catch (const FormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("unregistered_template_version"));
    }
    try {
        registry->registerTemplate(rebuildTestDocument(), rebuildTestLabels(3));
        FAIL() << "the same identity registered twice";
    } catch (const FormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("duplicate_template"));
    }
    EXPECT_EQ(registry->manifests().size(), 1);
}

TEST(RebuildRegistryTest, RefusesUnsoundDocumentsWithTheirMachineTexts) {
    struct Case {
        const char* name;
        Mutation mutate;
        QString expected;
    };
    const QString itemB = QStringLiteral("masters.json[2] → b (test-item-v1)：");
    const Case cases[] = {
        {"sound", [](JsonObject&) {}, QStringLiteral("<registered>")},
        {"checks null", [](JsonObject& d) { d.insert(QStringLiteral("checks"), JsonValue()); },
         QStringLiteral("<registered>")},
        {"unknown document key", [](JsonObject& d) { d.insert(QStringLiteral("extra"), 1); },
         QStringLiteral("不支持的字段：extra。请检查字段拼写或客户端版本。")},
        {"unknown manifest field", [](JsonObject& d) { registryTestManifest(d).insert(QStringLiteral("foo"), 1); },
         QStringLiteral("manifest.json：不支持的字段：foo。请检查字段拼写或客户端版本。")},
        {"two unknown manifest fields",
         [](JsonObject& d) {
             registryTestManifest(d).insert(QStringLiteral("zz"), 1);
             registryTestManifest(d).insert(QStringLiteral("aa"), 1);
         },
         QStringLiteral("manifest.json：不支持的字段：zz、aa。请检查字段拼写或客户端版本。")},
        {"format 2 before missing id",
         [](JsonObject& d) {
             registryTestManifest(d).insert(QStringLiteral("formatVersion"), 2);
             registryTestManifest(d).remove(u"id");
         },
         QStringLiteral("unsupported_format_or_timezone")},
        {"other timezone",
         [](JsonObject& d) { registryTestManifest(d).insert(QStringLiteral("timezone"), QStringLiteral("UTC")); },
         QStringLiteral("unsupported_format_or_timezone")},
        {"blank id", [](JsonObject& d) { registryTestManifest(d).insert(QStringLiteral("id"), QStringLiteral(" ")); },
         QStringLiteral("required_id")},
        {"no runner capability",
         [](JsonObject& d) {
             registryTestManifest(d).insert(QStringLiteral("requiredCapabilities"),
                                            JsonArray{QStringLiteral("target-admission-v1")});
         },
         QStringLiteral("missing_runner_capability")},
        {"dependency defined later",
         [](JsonObject& d) {
             registryTestData(d)[0] = rebuildTestEntry(QStringLiteral("a"), QStringLiteral("甲"), {QStringLiteral("c")});
         },
         QStringLiteral("masters.json[1] → a (test-item-v1)：dangling_reference_or_dependency_order")},
        {"dependency twice",
         [](JsonObject& d) {
             registryTestData(d)[1] = rebuildTestEntry(QStringLiteral("b"), QStringLiteral("乙"),
                                                       {QStringLiteral("a"), QStringLiteral("a")}, {QStringLiteral("a")});
         },
         itemB + QStringLiteral("dangling_reference_or_dependency_order")},
        {"reference not declared",
         [](JsonObject& d) {
             registryTestData(d)[1] =
                 rebuildTestEntry(QStringLiteral("b"), QStringLiteral("乙"), {}, {QStringLiteral("a")});
         },
         itemB + QStringLiteral("dangling_reference_or_dependency_order")},
        {"duplicate key",
         [](JsonObject& d) { registryTestData(d)[2] = rebuildTestEntry(QStringLiteral("a"), QStringLiteral("丙")); },
         QStringLiteral("masters.json[3] → a (test-item-v1)：unsupported_kind_or_duplicate_key")},
        {"unregistered kind",
         [](JsonObject& d) {
             registryTestData(d)[2] =
                 rebuildTestEntry(QStringLiteral("c"), QStringLiteral("丙"), {}, {}, QStringLiteral("nope-v1"));
         },
         QStringLiteral("masters.json[3] → c (nope-v1)：unsupported_kind_or_duplicate_key")},
        {"entry without kind",
         [](JsonObject& d) { registryTestData(d)[2].mutableObject().remove(u"kind"); },
         QStringLiteral("masters.json[3]：required_kind")},
        {"entry not an object", [](JsonObject& d) { registryTestData(d)[0] = JsonValue(1); },
         QStringLiteral("masters.json[1]：object_required")},
        {"handler decode failure",
         [](JsonObject& d) {
             registryTestData(d)[1].mutableObject().find(u"data")->mutableObject().remove(u"name");
         },
         itemB + QStringLiteral("required_name")},
        {"handler validation failure",
         [](JsonObject& d) { registryTestData(d)[2] = rebuildTestEntry(QStringLiteral("c"), QStringLiteral("invalid")); },
         QStringLiteral("masters.json[3] → c (test-item-v1)：invalid_item")},
        {"right not in manifest",
         [](JsonObject& d) {
             registryTestManifest(d).insert(QStringLiteral("requiredResources"), JsonArray{QStringLiteral("test_item_r")});
         },
         QStringLiteral("masters.json[1] → a (test-item-v1)：incomplete_required_contract")},
        {"no entries",
         [](JsonObject& d) {
             d.insert(QStringLiteral("data"), JsonArray{});
             d.insert(QStringLiteral("expectations"), JsonObject{});
         },
         QStringLiteral("empty_template")},
        {"expectation lists a kind with 0 entries",
         [](JsonObject& d) {
             d.find(u"expectations")->mutableObject().insert(QStringLiteral("test-other-v1"), 0);
         },
         QStringLiteral("expectation_count_mismatch")},
        {"expectation count differs",
         [](JsonObject& d) { d.insert(QStringLiteral("expectations"), JsonObject{{QStringLiteral("test-item-v1"), 2}}); },
         QStringLiteral("expectation_count_mismatch")},
        {"expectation 2.5",
         [](JsonObject& d) {
             d.insert(QStringLiteral("expectations"), JsonObject{{QStringLiteral("test-item-v1"), 2.5}});
         },
         QStringLiteral("invalid_expected_count")},
        {"expectation -1",
         [](JsonObject& d) { d.insert(QStringLiteral("expectations"), JsonObject{{QStringLiteral("test-item-v1"), -1}}); },
         QStringLiteral("invalid_expected_count")},
        {"expectation of no handler",
         [](JsonObject& d) { d.find(u"expectations")->mutableObject().insert(QStringLiteral("nope-v1"), 0); },
         QStringLiteral("invalid_expected_count")},
        {"check referring to no entry",
         [](JsonObject& d) {
             d.find(u"checks")->mutableArray()[0].mutableObject().insert(
                 QStringLiteral("data"), JsonObject{{QStringLiteral("keys"), JsonArray{QStringLiteral("zz")}}});
         },
         QStringLiteral("checks.json[1] → all (test-check-v1)：invalid_check_contract")},
        {"unknown check kind",
         [](JsonObject& d) {
             d.find(u"checks")->mutableArray()[0].mutableObject().insert(QStringLiteral("kind"),
                                                                         QStringLiteral("test-item-v1"));
         },
         QStringLiteral("checks.json[1] → all (test-item-v1)：unsupported_or_duplicate_check")},
        {"check with dependsOn",
         [](JsonObject& d) {
             d.find(u"checks")->mutableArray()[0].mutableObject().insert(QStringLiteral("dependsOn"), JsonArray{});
         },
         QStringLiteral("checks.json[1]：不支持的字段：dependsOn。请检查字段拼写或客户端版本。")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(registryTestFailure(c.mutate), c.expected) << c.name;
}
