#pragma once

#include "utils/enum_table.h"

#include <QString>
#include <QStringList>
#include <vector>

// Which revision sequence a namespace belongs to (the server's "source" text).
enum class LocalCacheRevisionDomain { master, tenant };
// Form of object ids; only encrypted (opaque) ids are accepted.
enum class LocalCacheObjectIdType { encryptedLongString, plainLongString };
// The two change sources (lanes) of the protocol.
enum class LocalCacheSource { master, tenant };
// Kind of one change.
enum class LocalCacheOperation { upsert, evict };
// State of an object returned by a resolve call.
enum class LocalCacheResolvedState { active, deactivated, missing };

const EnumTable<LocalCacheRevisionDomain>& localCacheRevisionDomains();
const EnumTable<LocalCacheObjectIdType>& localCacheObjectIdTypes();
const EnumTable<LocalCacheSource>& localCacheSources();
const EnumTable<LocalCacheOperation>& localCacheOperations();
const EnumTable<LocalCacheResolvedState>& localCacheResolvedStates();

// The lane that carries a revision domain's changes.
LocalCacheSource localCacheSourceOf(LocalCacheRevisionDomain domain);

struct LocalCacheNamespaceDefinition {
    QString namespace_;
    LocalCacheRevisionDomain revisionDomain;
    LocalCacheObjectIdType objectIdType;
    qint64 schemaVersion;
    QString decoder;     // name of the record reader, for the bindings check only
    QString projection;  // name of the dictionary binding, for the bindings check only
    bool allowsPhysicalDelete;

    LocalCacheSource source() const { return localCacheSourceOf(revisionDomain); }
};

// One namespace as the server's capability reply advertises it.
struct LocalCacheServerNamespaceDefinition {
    QString namespace_;
    LocalCacheRevisionDomain revisionDomain;
    LocalCacheObjectIdType objectIdType;
    qint64 schemaVersion;
    bool allowsPhysicalDelete;
};

// The closed list of master-data kinds the local cache keeps, in rebuild and
// projection order.
class LocalCacheNamespaceCatalog {
public:
    static const std::vector<LocalCacheNamespaceDefinition>& definitions();
    // The 23 names in catalog order.
    static const QStringList& namespaceNames();
    // Throws ArgumentError for an unknown name.
    static const LocalCacheNamespaceDefinition& require(const QString& namespace_);
    static const LocalCacheNamespaceDefinition* find(const QString& namespace_);
    // The namespaces the record reader decodes: the catalog plus "bom".
    static bool isDecodable(const QString& namespace_);

    // Checks the server's advertised namespaces; throws StateError on a mismatch.
    static void validateServerContract(const std::vector<LocalCacheServerNamespaceDefinition>& advertised,
                                       qint64 serverSchemaVersion);
    // Checks the app's decoders and dictionaries against the catalog; throws StateError.
    static void validateAppBindings(const QStringList& decoderNamespaces, const QStringList& dictionaryKeys);

    // "{a, b}": how the checks write a set.
    static QString formatSet(const QStringList& names);
};
