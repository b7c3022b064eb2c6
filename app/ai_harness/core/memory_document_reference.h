#pragma once

#include <QString>

// A memory document version as the server addresses it.
struct MemoryDocumentIdentity {
    QString documentId;  // lower-case UUID
    QString path;        // absolute, not ending in "/"
    qint64 version = 1;

    bool operator==(const MemoryDocumentIdentity& other) const = default;
};

// A memory document shown to the model in one work, under its short reference text ("M_" + 48 hex).
struct MemoryDocumentReference {
    QString tenantId;
    MemoryDocumentIdentity identity;
    QString reference;

    bool operator==(const MemoryDocumentReference& other) const = default;
};
