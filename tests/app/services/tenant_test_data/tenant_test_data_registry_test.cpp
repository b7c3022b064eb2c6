#include "services/tenant_test_data/rebuild_registry.h"
#include "services/tenant_test_data/tenant_test_data_registry.h"
#include "test_wait.h"
#include "utils/errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

const char* const loaderTestManifest =
    R"({"id":"demo","version":"1","formatVersion":1,"name":"演示","description":"说明",)"
    R"("requiredResources":["basic_unit_r","basic_unit_w"],"requiredCapabilities":["target-admission-v1","scoped-clear-v1",)"
    R"("local-cache-reset-v1","template-resource-preflight-v1","template-runner-v1"],"timezone":"Asia/Shanghai"})";

class TenantTestDataLoaderTest : public ::testing::Test {
protected:
    void write(const std::map<QString, QByteArray>& files) {
        for (const auto& [name, content] : files) {
            QFile file(folder.filePath(name + QStringLiteral(".json")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
    }
    std::map<QString, QByteArray> soundFiles() const {
        return {{QStringLiteral("manifest"), QByteArray(loaderTestManifest)},
                {QStringLiteral("masters"), "[]"},
                {QStringLiteral("products"), "[]"},
                {QStringLiteral("business"), "[]"},
                {QStringLiteral("expectations"), "{}"},
                {QStringLiteral("checks"), "null"}};
    }
    QString failure() {
        try {
            awaitTask(loadTenantTestDataRegistry(folder.path()));
        } catch (const FormatException& error) {
            return error.message();
        } catch (const TenantTestDataFileError& error) {
            return QStringLiteral("file:") + QFileInfo(error.path()).fileName();
        }
        return QStringLiteral("<loaded>");
    }
    QTemporaryDir folder;
};

}  // namespace

TEST_F(TenantTestDataLoaderTest, ReadsTheSixFilesInOrderAndLabelsEntriesByFile) {
    struct Case {
        const char* name;
        std::map<QString, QByteArray> changes;
        const char* expected;
    };
    const Case cases[] = {
        // Every file is read before registration: an empty template fails only there.
        {"all empty", {}, "empty_template"},
        {"masters is an object", {{QStringLiteral("masters"), "{}"}}, "array_required"},
        {"products entry is labelled from 1",
         {{QStringLiteral("products"),
           R"([{"key":"unit-kg","kind":"quantity-unit-v1","dependsOn":[],"data":{}}])"}},
         "products.json[1] → unit-kg (quantity-unit-v1)：required_name"},
        {"second business entry",
         {{QStringLiteral("business"),
           R"([{"key":"x","kind":"nope-v1","dependsOn":[],"data":{}},{"key":"x"}])"}},
         "business.json[1] → x (nope-v1)：unsupported_kind_or_duplicate_key"},
        {"manifest with foo", {{QStringLiteral("manifest"), R"({"foo":1})"}},
         "manifest.json：不支持的字段：foo。请检查字段拼写或客户端版本。"},
    };
    for (const Case& c : cases) {
        write(soundFiles());
        write(c.changes);
        EXPECT_EQ(failure(), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST_F(TenantTestDataLoaderTest, FileErrorsPassThroughAndBadJsonNamesTheFile) {
    write(soundFiles());
    write({{QStringLiteral("expectations"), "{\"a\":"}});
    EXPECT_TRUE(failure().startsWith(QStringLiteral("expectations.json："))) << failure().toStdString();
    write({{QStringLiteral("expectations"), "{}"}});
    QFile::remove(folder.filePath(QStringLiteral("checks.json")));
    EXPECT_EQ(failure(), QStringLiteral("file:checks.json"));
    QFile::remove(folder.filePath(QStringLiteral("masters.json")));
    EXPECT_EQ(failure(), QStringLiteral("file:masters.json"));
    try {
        awaitTask(loadTenantTestDataRegistry(folder.filePath(QStringLiteral("missing"))));
        FAIL() << "a missing folder loaded";
    } catch (const TenantTestDataFileError& error) {
        EXPECT_TRUE(error.path().endsWith(QStringLiteral("missing")));
    }
}

TEST_F(TenantTestDataLoaderTest, AChecksFileOfNullRegistersATemplateWithoutChecks) {
    write(soundFiles());
    write({{QStringLiteral("masters"), R"([{"key":"pc","kind":"initialized-unit-v1","dependsOn":[],)"
                                       R"("data":{"type":"B","baseFactor":"1"}}])"},
           {QStringLiteral("products"), R"([{"key":"box","kind":"quantity-unit-v1","dependsOn":["pc"],)"
                                        R"("data":{"name":"箱","referKey":"pc","factor":"12"}}])"},
           {QStringLiteral("expectations"), R"({"initialized-unit-v1":1,"quantity-unit-v1":1})"}});
    const auto registry = awaitTask(loadTenantTestDataRegistry(folder.path()));
    ASSERT_EQ(registry->manifests().size(), 1);
    const RebuildTemplate& loaded = registry->require(QStringLiteral("demo"), QStringLiteral("1"));
    ASSERT_EQ(loaded.entries.size(), 2);
    EXPECT_EQ(loaded.entries.at(1).key, QStringLiteral("box"));
    EXPECT_TRUE(loaded.checks.isEmpty());
    // A fresh registry per folder: the first one keeps its template.
    const auto again = awaitTask(loadTenantTestDataRegistry(folder.path()));
    EXPECT_NE(again.get(), registry.get());
    EXPECT_EQ(registry->manifests().size(), 1);
}

TEST(TenantTestDataRegistryTest, StartsWithoutTemplates) {
    const auto registry = createTenantTestDataRegistry();
    EXPECT_TRUE(registry->manifests().isEmpty());
    EXPECT_EQ(registry->handlers().count(QStringLiteral("quantity-unit-v1")), 1u);
    EXPECT_EQ(registry->handlers().count(QStringLiteral("initialized-unit-v1")), 1u);
}
