#pragma once

#include "repository/local_cache/local_cache_namespace_catalog.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AppClock;
class BasicLocalVo;
class SqliteDatabase;

// A tenant's state row: payload schema and the generation readers use.
struct LocalCacheState {
    qint64 schemaVersion = 0;
    qint64 activeGeneration = 0;
};

// The stored cursors of the two change sources (0 where none is stored).
struct LocalCacheCursorPair {
    qint64 master = 0;
    qint64 tenant = 0;

    qint64 of(LocalCacheSource source) const { return source == LocalCacheSource::master ? master : tenant; }
    bool operator==(const LocalCacheCursorPair&) const = default;
};

// One change of a change page, as it is staged.
struct LocalCacheStageEntry {
    qint64 revision = 0;
    QString namespace_;
    QString objectId;
    LocalCacheOperation operation = LocalCacheOperation::upsert;
    std::optional<JsonObject> payload;
};

using LocalCacheRecord = std::shared_ptr<BasicLocalVo>;

// What one merge applied: per namespace the decoded upserts (in first-change order)
// and the evicted ids. Only namespaces that received a change appear; the last change
// of an object decides on which side it is reported.
struct LocalCacheAppliedBatch {
    std::vector<std::pair<QString, QList<LocalCacheRecord>>> upserts;
    std::vector<std::pair<QString, QStringList>> evictions;  // ids without repeats, in change order

    const QList<LocalCacheRecord>* upsertsOf(const QString& namespace_) const;
    const QStringList* evictionsOf(const QString& namespace_) const;
    bool isEmpty() const { return upserts.empty() && evictions.empty(); }
};

struct LocalCacheDatabaseOptions {
    int busyTimeoutMs = 5000;
    AppClock* clock = nullptr;  // the system clock when none
    // Turns a stored payload into its record; the app's record reader when none. Runs
    // on the worker thread, so it must not touch state of the UI thread.
    std::function<LocalCacheRecord(const QString& namespace_, const JsonObject& payload)> decoder;
};

// The on-disk store of the local cache: "local-cache.sqlite", per tenant the active
// (and, during a rebuild, the inactive) generation of payloads, the cursor reached on
// each change source, and the staged changes. Every operation runs its statements on
// the database's worker thread; each write is exactly one transaction.
class LocalCacheDatabase {
public:
    static constexpr qint64 schemaVersion = 2;

    using RecordDecoder =
        std::function<LocalCacheRecord(const QString& namespace_, const JsonObject& payload)>;

    using Options = LocalCacheDatabaseOptions;

    // Opens, checks and, once, quarantines and recreates a damaged file.
    static QCoro::Task<std::unique_ptr<LocalCacheDatabase>> openRecovering(QString path,
                                                                           Options options = {});
    // Opens with schema version 2, creating or upgrading the tables.
    static QCoro::Task<std::unique_ptr<LocalCacheDatabase>> open(QString path, Options options = {});

    ~LocalCacheDatabase();
    LocalCacheDatabase(const LocalCacheDatabase&) = delete;
    LocalCacheDatabase& operator=(const LocalCacheDatabase&) = delete;

    QCoro::Task<> close();
    const QString& path() const { return _path; }

    QCoro::Task<std::optional<LocalCacheState>> readState(qint64 tenantId);
    QCoro::Task<LocalCacheCursorPair> readCursorPair(qint64 tenantId);
    QCoro::Task<QList<JsonObject>> readActivePayloads(qint64 tenantId, QString namespace_);
    // The same payloads decoded into records on the worker, with the time the decoding took.
    struct DecodedPayloads {
        QList<LocalCacheRecord> records;
        std::chrono::microseconds decodeTime{0};
    };
    QCoro::Task<DecodedPayloads> readActiveRecords(qint64 tenantId, QString namespace_);

    QCoro::Task<qint64> beginFullGeneration(qint64 tenantId);
    // texts, when given, holds beside each payload its canonical text (or a null array
    // where the payload must be encoded again).
    QCoro::Task<> writeFullPage(qint64 generation, QString namespace_, QList<JsonObject> payloads,
                                qint64 tenantId, QList<QByteArray> texts = {});
    QCoro::Task<> activateFullGeneration(qint64 generation, qint64 masterCursor, qint64 tenantCursor,
                                         qint64 tenantId);
    QCoro::Task<> stageIncrementalPage(QList<LocalCacheStageEntry> changes, LocalCacheSource source,
                                       qint64 tenantId);
    QCoro::Task<LocalCacheAppliedBatch> mergeSafeCursor(qint64 safeCursor, LocalCacheSource source,
                                                        qint64 tenantId);

    // True for a damaged or foreign file that opening may move aside and recreate.
    static bool isRecoverableDatabaseError(std::exception_ptr failure);
    // Checks a payload before it is stored; returns its id as text.
    static QString validateActivePayload(const QString& namespace_, const JsonObject& payload,
                                         qint64 tenantId);

private:
    LocalCacheDatabase(QString path, Options options);
    QCoro::Task<> verifyIntegrity();
    qint64 nowMs() const;

    QString _path;
    Options _options;
    std::unique_ptr<SqliteDatabase> _db;
};

// The app's local cache: initialises SQLite and opens the file with recovery. The
// folder of the path is created when missing.
QCoro::Task<std::unique_ptr<LocalCacheDatabase>> openApplicationLocalCacheDatabase(QString path);
