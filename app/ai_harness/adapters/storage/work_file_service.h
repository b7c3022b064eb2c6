#pragma once

#include "ai_harness/adapters/storage/work_file_validation.h"
#include "ai_harness/core/work_records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CapabilityExecutionContext;
class SqliteWorkRepository;
class TurnCancellationToken;

// The generated documents of the agent's calls: immutable byte files in a private folder beside
// the store, each recorded in the store and owned by the call that made it. A file is written to
// "<key>.<format>.staging", renamed and read back before its call may publish it; it becomes
// visible only when the call's success is committed, and every other path ends with its bytes
// deleted by the next recovery pass.
class WorkFileService final : public QObject {
    Q_OBJECT

public:
    using CurrentCheck = std::function<QCoro::Task<>()>;

    // Files larger than this are refused, and a larger file on disk is never read back.
    static constexpr qint64 maxFileBytes = 64LL << 20;

    WorkFileService(QString privateRoot, SqliteWorkRepository& repository, WorkbookSheetCount sheetCount,
                    QObject* parent = nullptr);
    ~WorkFileService() override;

    // The file of the context's current call (output ordinal 0); CapabilityFailure "cancelled"
    // once the turn is cancelled.
    QCoro::Task<WorkFileMetadata> prepareForCall(QByteArray bytes, TurnCancellationToken& token,
                                                 CapabilityExecutionContext& context, QString displayName,
                                                 WorkFileFormat format);
    // Bytes ready for the owner's commit, or the file prepared for that owner before. Checks the
    // name and the bytes before anything is stored; `ensureCurrent` runs before each durable step
    // and again when the call's success is committed.
    QCoro::Task<WorkFileMetadata> prepare(QByteArray bytes, QString displayName, CurrentCheck ensureCurrent,
                                          WorkFileFormat format, WorkFileOwner owner);
    // A published file of a work that still exists, read back and checked; none for anything else.
    QCoro::Task<std::optional<OpenedWorkFile>> open(QString reference, QString workId);
    // Deletes the bytes of every file left for clean-up; a file that fails stays for the next pass.
    QCoro::Task<> recover();
    // Announces that the files of a work (a null id: of every work) were revoked.
    void revoke(const QString& workId = QString());
    // Retires the service: preparing fails, opening gives none; announces a revocation of all.
    void close();
    bool isRetired() const { return _retired; }

Q_SIGNALS:
    // A null id: every work.
    void revoked(const QString& workId);

private:
    struct Location {
        QString finalPath;
        QString stagingPath;
    };
    Location location(const WorkFileMetadata& file);
    std::optional<QByteArray> read(const WorkFileMetadata& file);
    void requireActive() const;
    QCoro::Task<WorkFileMetadata> writeReserved(QByteArray bytes, CurrentCheck ensureCurrent,
                                                WorkFileMetadata reserved);

    QString _privateRoot;
    SqliteWorkRepository& _repository;
    WorkbookSheetCount _sheetCount;
    bool _retired = false;
    std::shared_ptr<bool> _retiredFlag;  // shared with the guards the store keeps
    bool _channelClosed = false;
    QSet<QString> _inFlight;
    std::optional<QString> _resolvedRoot;
};
