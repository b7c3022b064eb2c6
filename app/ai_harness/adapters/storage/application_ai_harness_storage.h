#pragma once

#include "ai_harness/core/work_execution_record.h"

#include <QCoroTask>
#include <QFuture>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class SqliteWorkRepository;

// The one way the agent framework of a signed-in user in a tenant reaches its store. The
// first operation opens the store; operations started meanwhile share that opening, and
// a failed opening is tried again by the next operation. After close every operation
// fails with "AI storage is closed"; a closed facade is never reopened.
class ApplicationAiHarnessStorage {
public:
    using Opener = std::function<QCoro::Task<std::unique_ptr<SqliteWorkRepository>>()>;

    ApplicationAiHarnessStorage(QString userId, QString tenantId, AppClock* clock = nullptr);
    // Opens through the given step instead of the file under the local application-data folder.
    explicit ApplicationAiHarnessStorage(Opener opener, AppClock* clock = nullptr);
    // Close and await the closing first: pending operations refer to the facade.
    ~ApplicationAiHarnessStorage();
    ApplicationAiHarnessStorage(const ApplicationAiHarnessStorage&) = delete;
    ApplicationAiHarnessStorage& operator=(const ApplicationAiHarnessStorage&) = delete;

    // "LOCALAPPDATA"/TarnoMES/ai_harness/ai-harness.sqlite; creates the folder, readable by
    // its owner only. StateError "Windows local application-data path is unavailable".
    static QString databasePath();

    QFuture<void> close();
    bool isClosed() const { return _closed; }

    // The open store (opening it on first use). Operations forward to it.
    QFuture<SqliteWorkRepository*> store();
    QCoro::Task<WorkStoragePartition> storagePartition();

    // After the user's confirmation: closes the facade and moves a physically damaged file
    // aside. False, touching nothing, for any other failure.
    QCoro::Task<bool> deleteConfirmedPhysicalCorruption(std::exception_ptr error, bool confirmed = true);

private:
    QCoro::Task<SqliteWorkRepository*> openDelegate();
    QCoro::Task<> closeDelegate();

    Opener _opener;
    AppClock& _clock;
    std::optional<QFuture<SqliteWorkRepository*>> _openTask;
    bool _openFailed = false;
    std::unique_ptr<SqliteWorkRepository> _store;
    bool _closed = false;
    std::optional<QFuture<void>> _closeTask;
};
