#pragma once

#include "repository/local_cache/local_cache_database.h"
#include "repository/local_cache/local_cache_namespace_catalog.h"
#include "utils/json_reader.h"
#include "utils/json_value.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <vector>

struct LocalCacheCapability {
    qint64 protocolVersion = 0;
    qint64 schemaVersion = 0;
    std::vector<LocalCacheServerNamespaceDefinition> namespaces;
};

struct LocalCacheHead {
    LocalCacheSource source = LocalCacheSource::master;
    qint64 currentRevision = 0;
    qint64 minAvailableRevision = 0;
};

struct LocalCacheChangePage {
    LocalCacheSource source = LocalCacheSource::master;
    qint64 targetRevision = 0;
    qint64 safeCursor = 0;
    std::optional<QString> nextPageToken;
    QList<LocalCacheStageEntry> changes;
};

struct LocalCacheSnapshotPage {
    LocalCacheSource source = LocalCacheSource::master;
    QString namespace_;
    qint64 baselineRevision = 0;
    std::optional<QString> nextPageToken;
    QList<JsonObject> payloads;
    // Beside each payload, its text as the reply spelled it when that is already the
    // canonical text, else a null array; empty when the page was not read from text.
    QList<QByteArray> payloadTexts;
};

struct LocalCacheResolvedObject {
    QString objectId;
    LocalCacheResolvedState state = LocalCacheResolvedState::missing;
    std::optional<JsonObject> payload;
};

// The server no longer holds the changes after the requested cursor: rebuild from snapshots.
class LocalCacheResetRequired : public std::exception {
public:
    const char* what() const noexcept override { return "Local-cache reset required"; }
};

// The server no longer accepts a page token.
class LocalCacheInvalidPageToken : public std::exception {
public:
    QString message() const { return QStringLiteral("Invalid Local-cache page token"); }
    const char* what() const noexcept override { return "Invalid Local-cache page token"; }
};

// The server speaks another protocol version.
class LocalCacheBackendIncompatible : public std::exception {
public:
    explicit LocalCacheBackendIncompatible(QString message)
        : _message(std::move(message)), _what(_message.toUtf8()) {}
    const QString& message() const { return _message; }
    const char* what() const noexcept override { return _what.constData(); }

private:
    QString _message;
    QByteArray _what;
};

// The server's local-cache protocol: which namespaces it serves, how far each change
// source has advanced, the changes after a cursor, snapshots of one namespace, and the
// current state of chosen objects. The server chooses every page size.
class LocalCacheApi {
public:
    virtual ~LocalCacheApi() = default;
    virtual QCoro::Task<LocalCacheCapability> capability() = 0;
    virtual QCoro::Task<LocalCacheHead> head(LocalCacheSource source) = 0;
    virtual QCoro::Task<LocalCacheChangePage> changes(LocalCacheSource source, qint64 afterCursor,
                                                      std::optional<QString> pageToken) = 0;
    virtual QCoro::Task<LocalCacheSnapshotPage> snapshot(LocalCacheSource source, qint64 baselineRevision,
                                                         QString namespace_,
                                                         std::optional<QString> pageToken) = 0;
    virtual QCoro::Task<QList<LocalCacheResolvedObject>> resolve(LocalCacheSource source, QString namespace_,
                                                                 QStringList objectIds) = 0;
};

// Reading the protocol's reply bodies. Every listed key is required unless the protocol
// marks it optional; a missing or mistyped one fails with FormatException.
namespace LocalCacheProtocol {

QString capabilityPath();
// "local-cache/r/<source>/<action>.ajax"
QString sourcePath(LocalCacheSource source, const char* action);

LocalCacheCapability readCapability(const JsonValue& body);
LocalCacheHead readHead(const JsonValue& body);
LocalCacheChangePage readChangePage(const JsonValue& body);
// Moves the payloads out of the body when nobody else holds it.
LocalCacheSnapshotPage readSnapshotPage(JsonValue body);
// The reader options that note where a snapshot reply's payloads stand in its text.
JsonReadOptions snapshotTextOptions(std::vector<JsonSourceSpan>* spans);
// As above, keeping beside each payload its canonical text from the reply (read with
// snapshotTextOptions), so that storing it needs no second encoding.
LocalCacheSnapshotPage readSnapshotPage(JsonValue body, const QByteArray& text,
                                        const std::vector<JsonSourceSpan>& spans);
QList<LocalCacheResolvedObject> readResolved(const JsonValue& body);

// The paging failures that the server signals on a change or snapshot request: throws
// LocalCacheResetRequired (409) or LocalCacheInvalidPageToken (400) when the reply says
// so, and returns otherwise, so that the caller passes its own failure on.
void throwKnownPagingError(int status, const JsonValue& body);

}  // namespace LocalCacheProtocol

// The name of a failure's type, as the sync's failure reports give it.
QString localCacheErrorTypeName(std::exception_ptr failure);
