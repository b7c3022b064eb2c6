#include "repository/local_cache/local_cache_namespace_catalog.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace {

std::vector<LocalCacheServerNamespaceDefinition> advertisedCatalog() {
    std::vector<LocalCacheServerNamespaceDefinition> out;
    for (const auto& d : LocalCacheNamespaceCatalog::definitions())
        out.push_back(
            {d.namespace_, d.revisionDomain, d.objectIdType, d.schemaVersion, d.allowsPhysicalDelete});
    return out;
}

template <class E, class F>
QString thrownMessage(F f) {
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

}  // namespace

TEST(LocalCacheNamespaceCatalog, ListsTheTwentyThreeNamespacesInOrderWithTheirLanes) {
    const QStringList& names = LocalCacheNamespaceCatalog::namespaceNames();
    ASSERT_EQ(names.size(), 23);
    EXPECT_EQ(names.first(), u"user");
    EXPECT_EQ(names[1], u"role");
    EXPECT_EQ(names[6], u"unit");
    EXPECT_EQ(names.last(), u"shelf");
    for (const auto& d : LocalCacheNamespaceCatalog::definitions()) {
        const bool master = d.namespace_ == u"user" || d.namespace_ == u"role";
        EXPECT_EQ(d.source(), master ? LocalCacheSource::master : LocalCacheSource::tenant)
            << d.namespace_.toStdString();
        EXPECT_EQ(d.objectIdType, LocalCacheObjectIdType::encryptedLongString);
        EXPECT_EQ(d.schemaVersion, 1);
        EXPECT_FALSE(d.allowsPhysicalDelete);
    }
    EXPECT_EQ(LocalCacheNamespaceCatalog::require(QStringLiteral("materialType")).projection,
              u"materialTypeBloc");
    EXPECT_EQ(LocalCacheNamespaceCatalog::require(QStringLiteral("employe")).decoder, u"EmployeVo.fromJson");
}

TEST(LocalCacheNamespaceCatalog, RequireRefusesBomAndUnknownNames) {
    // "bom" has a record reader but is no cached namespace.
    EXPECT_TRUE(LocalCacheNamespaceCatalog::isDecodable(QStringLiteral("bom")));
    EXPECT_EQ(
        thrownMessage<ArgumentError>([] { LocalCacheNamespaceCatalog::require(QStringLiteral("bom")); }),
        u"Invalid argument (namespace): Unknown Local-cache namespace: \"bom\"");
    EXPECT_THROW(LocalCacheNamespaceCatalog::require(QStringLiteral("User")), ArgumentError);
}

TEST(LocalCacheNamespaceCatalog, AcceptsTheMatchingServerContract) {
    auto advertised = advertisedCatalog();
    std::reverse(advertised.begin(), advertised.end());  // order does not matter
    EXPECT_NO_THROW(LocalCacheNamespaceCatalog::validateServerContract(advertised, 1));
}

TEST(LocalCacheNamespaceCatalog, RefusesServerContractMismatches) {
    // Schema version is checked before the namespaces are looked at.
    EXPECT_EQ(thrownMessage<StateError>([] { LocalCacheNamespaceCatalog::validateServerContract({}, 2); }),
              u"Unsupported Local-cache schema version: 2");

    auto duplicate = advertisedCatalog();
    duplicate.push_back(duplicate[3]);
    EXPECT_EQ(
        thrownMessage<StateError>([&] { LocalCacheNamespaceCatalog::validateServerContract(duplicate, 1); }),
        u"Duplicate Local-cache namespace: attriVal");

    const QString required =
        LocalCacheNamespaceCatalog::formatSet(LocalCacheNamespaceCatalog::namespaceNames());
    auto extra = advertisedCatalog();
    extra.push_back({QStringLiteral("bom"), LocalCacheRevisionDomain::tenant,
                     LocalCacheObjectIdType::encryptedLongString, 1, false});
    const QString extraMessage =
        thrownMessage<StateError>([&] { LocalCacheNamespaceCatalog::validateServerContract(extra, 1); });
    EXPECT_TRUE(extraMessage.startsWith(u"Incompatible Local-cache namespaces: advertised={user, role, "));
    EXPECT_TRUE(extraMessage.endsWith(u", shelf, bom}, required=" + required)) << extraMessage.toStdString();

    auto missing = advertisedCatalog();
    missing.erase(missing.begin() + 1, missing.end());
    EXPECT_EQ(
        thrownMessage<StateError>([&] { LocalCacheNamespaceCatalog::validateServerContract(missing, 1); }),
        u"Incompatible Local-cache namespaces: advertised={user}, required=" + required);

    struct Case {
        const char* label;
        int index;
        std::function<void(LocalCacheServerNamespaceDefinition&)> change;
        const char* name;
    };
    const std::vector<Case> cases{
        {"role on the tenant source", 1, [](auto& d) { d.revisionDomain = LocalCacheRevisionDomain::tenant; },
         "role"},
        {"plain ids", 5, [](auto& d) { d.objectIdType = LocalCacheObjectIdType::plainLongString; }, "item"},
        {"schema 2", 6, [](auto& d) { d.schemaVersion = 2; }, "unit"},
        {"physical deletes", 22, [](auto& d) { d.allowsPhysicalDelete = true; }, "shelf"},
    };
    for (const Case& c : cases) {
        auto advertised = advertisedCatalog();
        c.change(advertised[static_cast<size_t>(c.index)]);
        EXPECT_EQ(thrownMessage<StateError>(
                      [&] { LocalCacheNamespaceCatalog::validateServerContract(advertised, 1); }),
                  u"Incompatible Local-cache namespace contract: " + QString::fromLatin1(c.name))
            << c.label;
    }
}

TEST(LocalCacheNamespaceCatalog, ChecksTheAppBindings) {
    QStringList decoders = LocalCacheNamespaceCatalog::namespaceNames();
    decoders.append(QStringLiteral("bom"));
    QStringList dictionaries = LocalCacheNamespaceCatalog::namespaceNames();
    EXPECT_NO_THROW(LocalCacheNamespaceCatalog::validateAppBindings(decoders, dictionaries));

    dictionaries.removeOne(QStringLiteral("shelf"));
    EXPECT_EQ(thrownMessage<StateError>(
                  [&] { LocalCacheNamespaceCatalog::validateAppBindings(decoders, dictionaries); }),
              u"Invalid Local-cache bindings: duplicates=false, invalidMetadata={}, missingDecoders={}, "
              u"missingProjections={shelf}, unknownProjections={}");

    dictionaries.append(QStringLiteral("shelf"));
    dictionaries.append(QStringLiteral("bom"));
    decoders.removeOne(QStringLiteral("unit"));
    EXPECT_EQ(thrownMessage<StateError>(
                  [&] { LocalCacheNamespaceCatalog::validateAppBindings(decoders, dictionaries); }),
              u"Invalid Local-cache bindings: duplicates=false, invalidMetadata={}, missingDecoders={unit}, "
              u"missingProjections={}, unknownProjections={bom}");
}

TEST(LocalCacheNamespaceCatalog, EnumerationNamesAreTheWireTexts) {
    EXPECT_EQ(localCacheSources().name(LocalCacheSource::tenant), u"tenant");
    EXPECT_EQ(localCacheOperations().fromName(u"evict"), LocalCacheOperation::evict);
    EXPECT_EQ(localCacheResolvedStates().fromName(u"deactivated"), LocalCacheResolvedState::deactivated);
    EXPECT_EQ(localCacheObjectIdTypes().fromName(u"plainLongString"),
              LocalCacheObjectIdType::plainLongString);
    EXPECT_FALSE(localCacheRevisionDomains().fromName(u"Master").has_value());
}
