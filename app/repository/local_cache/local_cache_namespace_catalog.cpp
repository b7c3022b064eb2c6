#include "repository/local_cache/local_cache_namespace_catalog.h"

#include "utils/errors.h"

#include <QHash>
#include <QSet>

const EnumTable<LocalCacheRevisionDomain>& localCacheRevisionDomains() {
    static const EnumTable<LocalCacheRevisionDomain> table{
        {LocalCacheRevisionDomain::master, QStringLiteral("master"), 0, {}},
        {LocalCacheRevisionDomain::tenant, QStringLiteral("tenant"), 1, {}},
    };
    return table;
}

const EnumTable<LocalCacheObjectIdType>& localCacheObjectIdTypes() {
    static const EnumTable<LocalCacheObjectIdType> table{
        {LocalCacheObjectIdType::encryptedLongString, QStringLiteral("encryptedLongString"), 0, {}},
        {LocalCacheObjectIdType::plainLongString, QStringLiteral("plainLongString"), 1, {}},
    };
    return table;
}

const EnumTable<LocalCacheSource>& localCacheSources() {
    static const EnumTable<LocalCacheSource> table{
        {LocalCacheSource::master, QStringLiteral("master"), 0, {}},
        {LocalCacheSource::tenant, QStringLiteral("tenant"), 1, {}},
    };
    return table;
}

const EnumTable<LocalCacheOperation>& localCacheOperations() {
    static const EnumTable<LocalCacheOperation> table{
        {LocalCacheOperation::upsert, QStringLiteral("upsert"), 0, {}},
        {LocalCacheOperation::evict, QStringLiteral("evict"), 1, {}},
    };
    return table;
}

const EnumTable<LocalCacheResolvedState>& localCacheResolvedStates() {
    static const EnumTable<LocalCacheResolvedState> table{
        {LocalCacheResolvedState::active, QStringLiteral("active"), 0, {}},
        {LocalCacheResolvedState::deactivated, QStringLiteral("deactivated"), 1, {}},
        {LocalCacheResolvedState::missing, QStringLiteral("missing"), 2, {}},
    };
    return table;
}

LocalCacheSource localCacheSourceOf(LocalCacheRevisionDomain domain) {
    return domain == LocalCacheRevisionDomain::master ? LocalCacheSource::master : LocalCacheSource::tenant;
}

namespace {

LocalCacheNamespaceDefinition localCacheCatalogEntry(const char* name, LocalCacheRevisionDomain domain,
                                                     const char* record, const char* projection) {
    return LocalCacheNamespaceDefinition{QString::fromLatin1(name),
                                         domain,
                                         LocalCacheObjectIdType::encryptedLongString,
                                         1,
                                         QString::fromLatin1(record) + QStringLiteral(".fromJson"),
                                         QString::fromLatin1(projection),
                                         false};
}

}  // namespace

const std::vector<LocalCacheNamespaceDefinition>& LocalCacheNamespaceCatalog::definitions() {
    using D = LocalCacheRevisionDomain;
    static const std::vector<LocalCacheNamespaceDefinition> catalog{
        localCacheCatalogEntry("user", D::master, "UserNodeVo", "userBloc"),
        localCacheCatalogEntry("role", D::master, "RoleVo", "roleBloc"),
        localCacheCatalogEntry("attribute", D::tenant, "AttriVo", "attrBloc"),
        localCacheCatalogEntry("attriVal", D::tenant, "AttriValVo", "attrValBloc"),
        localCacheCatalogEntry("series", D::tenant, "ItemSeriesVo", "seriesBloc"),
        localCacheCatalogEntry("item", D::tenant, "ItemVo", "itemBloc"),
        localCacheCatalogEntry("unit", D::tenant, "UnitVo", "unitBloc"),
        localCacheCatalogEntry("material", D::tenant, "MaterialVo", "materialBloc"),
        localCacheCatalogEntry("materialType", D::tenant, "MaterialTypeVo", "materialTypeBloc"),
        localCacheCatalogEntry("materialSeries", D::tenant, "MaterialSeriesVo", "materialSeriesBloc"),
        localCacheCatalogEntry("partner", D::tenant, "PartnerVo", "partnerBloc"),
        localCacheCatalogEntry("team", D::tenant, "TeamVo", "teamBloc"),
        localCacheCatalogEntry("employe", D::tenant, "EmployeVo", "employeBloc"),
        localCacheCatalogEntry("employeType", D::tenant, "EmployeTypeVo", "employeTypeBloc"),
        localCacheCatalogEntry("machineType", D::tenant, "MachineTypeVo", "machineTypeBloc"),
        localCacheCatalogEntry("tooling", D::tenant, "ToolingVo", "toolingBloc"),
        localCacheCatalogEntry("machine", D::tenant, "MachineVo", "machineBloc"),
        localCacheCatalogEntry("processTemplate", D::tenant, "ProcessTemplateVo", "processTemplateBloc"),
        localCacheCatalogEntry("customer", D::tenant, "CustomerVo", "customerBloc"),
        localCacheCatalogEntry("supplier", D::tenant, "SupplierVo", "supplierBloc"),
        localCacheCatalogEntry("managedArea", D::tenant, "ManagedAreaVo", "managedAreaBloc"),
        localCacheCatalogEntry("factoryArea", D::tenant, "FactoryAreaVo", "factoryAreaBloc"),
        localCacheCatalogEntry("shelf", D::tenant, "ShelfVo", "shelfBloc"),
    };
    return catalog;
}

const QStringList& LocalCacheNamespaceCatalog::namespaceNames() {
    static const QStringList names = [] {
        QStringList out;
        for (const auto& definition : definitions()) {
            if (!out.contains(definition.namespace_))
                out.append(definition.namespace_);
        }
        return out;
    }();
    return names;
}

const LocalCacheNamespaceDefinition* LocalCacheNamespaceCatalog::find(const QString& namespace_) {
    for (const auto& definition : definitions()) {
        if (definition.namespace_ == namespace_)
            return &definition;
    }
    return nullptr;
}

const LocalCacheNamespaceDefinition& LocalCacheNamespaceCatalog::require(const QString& namespace_) {
    if (const auto* definition = find(namespace_))
        return *definition;
    // The argument's name, the message and the refused value, as one text.
    throw ArgumentError(QStringLiteral("Invalid argument (namespace): Unknown Local-cache namespace: \"") +
                        namespace_ + QStringLiteral("\""));
}

bool LocalCacheNamespaceCatalog::isDecodable(const QString& namespace_) {
    return namespace_ == u"bom" || find(namespace_) != nullptr;
}

QString LocalCacheNamespaceCatalog::formatSet(const QStringList& names) {
    return QStringLiteral("{") + names.join(QStringLiteral(", ")) + QStringLiteral("}");
}

void LocalCacheNamespaceCatalog::validateServerContract(
    const std::vector<LocalCacheServerNamespaceDefinition>& advertised, qint64 serverSchemaVersion) {
    if (serverSchemaVersion != 1)
        throw StateError(QStringLiteral("Unsupported Local-cache schema version: ") +
                         QString::number(serverSchemaVersion));
    QHash<QString, const LocalCacheServerNamespaceDefinition*> byName;
    QStringList advertisedNames;
    for (const auto& definition : advertised) {
        if (byName.contains(definition.namespace_))
            throw StateError(QStringLiteral("Duplicate Local-cache namespace: ") + definition.namespace_);
        byName.insert(definition.namespace_, &definition);
        advertisedNames.append(definition.namespace_);
    }
    const QStringList& required = namespaceNames();
    bool sameNames = advertisedNames.size() == required.size();
    for (const QString& name : required)
        sameNames = sameNames && byName.contains(name);
    if (!sameNames) {
        throw StateError(QStringLiteral("Incompatible Local-cache namespaces: advertised=") +
                         formatSet(advertisedNames) + QStringLiteral(", required=") + formatSet(required));
    }
    for (const auto& expected : definitions()) {
        const auto* actual = byName.value(expected.namespace_);
        if (actual->schemaVersion != 1 || actual->revisionDomain != expected.revisionDomain ||
            actual->objectIdType != LocalCacheObjectIdType::encryptedLongString ||
            actual->allowsPhysicalDelete) {
            throw StateError(QStringLiteral("Incompatible Local-cache namespace contract: ") +
                             expected.namespace_);
        }
    }
}

void LocalCacheNamespaceCatalog::validateAppBindings(const QStringList& decoderNamespaces,
                                                     const QStringList& dictionaryKeys) {
    const QStringList& names = namespaceNames();
    const bool duplicates = names.size() < static_cast<qsizetype>(definitions().size());
    QStringList invalidMetadata;
    QStringList missingDecoders;
    QStringList missingProjections;
    QStringList unknownProjections;
    for (const auto& definition : definitions()) {
        if (definition.decoder.isEmpty() || definition.projection.isEmpty())
            invalidMetadata.append(definition.namespace_);
    }
    for (const QString& name : names) {
        if (!decoderNamespaces.contains(name))
            missingDecoders.append(name);
        if (!dictionaryKeys.contains(name))
            missingProjections.append(name);
    }
    for (const QString& key : dictionaryKeys) {
        if (!names.contains(key))
            unknownProjections.append(key);
    }
    if (!duplicates && invalidMetadata.isEmpty() && missingDecoders.isEmpty() &&
        missingProjections.isEmpty() && unknownProjections.isEmpty())
        return;
    throw StateError(QStringLiteral("Invalid Local-cache bindings: duplicates=") +
                     (duplicates ? QStringLiteral("true") : QStringLiteral("false")) +
                     QStringLiteral(", invalidMetadata=") + formatSet(invalidMetadata) +
                     QStringLiteral(", missingDecoders=") + formatSet(missingDecoders) +
                     QStringLiteral(", missingProjections=") + formatSet(missingProjections) +
                     QStringLiteral(", unknownProjections=") + formatSet(unknownProjections));
}
