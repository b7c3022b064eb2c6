#pragma once

#include "utils/json_value.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// A memory document version as the server addresses it.
struct MemoryDocumentIdentity {
    QString documentId;  // lower-case UUID
    QString path;        // absolute, not ending in "/"
    qint64 version = 1;

    // From {"documentId", "path", "version"}; none when any rule fails (never raises).
    static std::optional<MemoryDocumentIdentity> tryParse(const JsonValue& value);
    // {"path", "version"}: what the model sees.
    JsonObject publicFields() const;

    bool operator==(const MemoryDocumentIdentity& other) const = default;
};

// A (reference, path, version) triple shown in a capability output.
struct MemoryDocumentPublishedItem {
    QString reference;
    QString path;
    qint64 version = 0;

    bool operator==(const MemoryDocumentPublishedItem& other) const = default;
};
inline size_t qHash(const MemoryDocumentPublishedItem& item, size_t seed = 0) {
    return qHashMulti(seed, item.reference, item.path, item.version);
}

// A memory document shown to the model in one work, under its short reference text ("M_" + 48 hex).
struct MemoryDocumentReference {
    QString tenantId;
    MemoryDocumentIdentity identity;
    QString reference;

    // The reference bound to the work and tenant: "M_" + the first 48 hex digits of the SHA-256
    // of the JSON text [work id, tenant id, document id].
    static MemoryDocumentReference forWork(const MemoryDocumentIdentity& identity, const QString& tenantId,
                                           const QString& workId);
    static QString derive(const QString& workId, const QString& tenantId, const QString& documentId);
    static bool isReferenceText(const QString& text);

    // {"path", "version", "reference"}.
    JsonObject publicFields() const;
    // {"path", "version", "reference", "tenantId", "documentId"}.
    JsonObject privateJson() const;
    // The private JSON array of a turn item's references.
    static QString writePrivateJson(const QList<MemoryDocumentReference>& references);
    // The references kept in a private JSON text; empty for absent or malformed text, invalid
    // elements skipped. Stored reference texts are used unchanged.
    static QList<MemoryDocumentReference> readPrivateJson(const std::optional<QString>& text);
    // Every (reference, path, version) triple anywhere in a capability output.
    static QSet<MemoryDocumentPublishedItem> publishedItems(const JsonObject& output);

    bool operator==(const MemoryDocumentReference& other) const = default;
};
