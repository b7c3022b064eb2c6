#pragma once

#include "dao/rebuild_http.h"
#include "model/sys/tenant_test_data_options_vo.h"
#include "services/tenant_test_data/rebuild_registry.h"
#include "services/tenant_test_data/tenant_test_data_runner.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class BlocProvider;
class HttpClient;
class QWidget;

// Runs one clear or rebuild at a time for the signed-in user from the enterprise list, and
// keeps what the dialog shows: the round, its progress, the write state, the results, the
// failure text and whether the refresh afterwards succeeded.
class DesktopTenantTestDataController : public QObject,
                                        public std::enable_shared_from_this<DesktopTenantTestDataController> {
    Q_OBJECT
public:
    using ClientFor = std::function<std::shared_ptr<RebuildHttp>(qint64 tenantId)>;
    using Leave = std::function<QCoro::Task<>()>;
    using OptionsFor = std::function<QCoro::Task<std::optional<TenantTestDataOptionsVo>>(qint64 tenantId)>;
    using Recover = std::function<QCoro::Task<>(qint64 tenantId)>;

    DesktopTenantTestDataController(ClientFor clientFor, Leave leave, OptionsFor optionsFor, Recover recover,
                                    std::shared_ptr<RebuildRegistry> registry, AppClock& clock);
    ~DesktopTenantTestDataController() override;

    const std::shared_ptr<RebuildRegistry>& registry() const { return _registry; }
    const std::optional<QString>& directoryPath() const { return _directoryPath; }
    TenantTestDataRunner& runner() { return *_runner; }
    const QDateTime& anchor() const { return _anchor; }
    bool running() const { return _running.has_value(); }
    const std::optional<QString>& roundId() const { return _roundId; }
    const std::optional<RebuildProgress>& progress() const { return _progress; }
    const std::optional<RebuildReport>& report() const { return _report; }
    const std::optional<TenantTestDataClearResult>& clearResult() const { return _clearResult; }
    const std::optional<RebuildWriteState>& writeState() const { return _writeState; }
    const std::optional<bool>& refreshed() const { return _refreshed; }
    const std::optional<QString>& error() const { return _error; }

    // StateError "重建执行期间不能切换数据目录" while an operation runs.
    void replaceTemplates(std::shared_ptr<RebuildRegistry> registry, std::optional<QString> directoryPath);
    // When idle, the scene time becomes now.
    void prepareConfirmation();
    QString anchorAt() const;
    bool successful() const;
    static bool permits(const TenantTestDataOptionsVo& options);

    // Exactly one of mode and manifest. While a round runs, its future. The round's own
    // failures become writeState and error; the refresh runs after every round.
    QFuture<void> execute(std::optional<TenantTestDataClearMode> mode, qint64 target,
                          std::optional<RebuildManifest> manifest);
    void dispose();

    // The login page's controller: the app's client, the enterprise entry service and an
    // empty production registry.
    static std::shared_ptr<DesktopTenantTestDataController> createForLoginPage(
        BlocProvider& provider, std::function<QWidget*()> context,
        std::function<QCoro::Task<>(bool loggedIn)> cancelRemoteSupport);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> round(qint64 target, std::optional<TenantTestDataClearMode> mode,
                        std::optional<RebuildManifest> manifest);
    void notify();

    ClientFor _clientFor;
    Leave _leave;
    OptionsFor _optionsFor;
    Recover _recover;
    AppClock& _clock;
    std::shared_ptr<RebuildRegistry> _registry;
    std::optional<QString> _directoryPath;
    std::unique_ptr<TenantTestDataRunner> _runner;
    QDateTime _anchor;
    std::optional<QFuture<void>> _running;
    bool _disposed = false;
    int _roundCount = 0;
    std::optional<QString> _roundId;
    std::optional<RebuildProgress> _progress;
    std::optional<RebuildReport> _report;
    std::optional<TenantTestDataClearResult> _clearResult;
    std::optional<RebuildWriteState> _writeState;
    std::optional<bool> _refreshed;
    std::optional<QString> _error;
};

// The controller's two app-side steps: leaving the current enterprise before an operation
// and refreshing identity, enterprise list and local cache after it.
class DesktopTenantTestDataSession {
public:
    using Context = std::function<QWidget*()>;
    using CancelRemoteSupport = std::function<QCoro::Task<>(bool loggedIn)>;

    DesktopTenantTestDataSession(BlocProvider& provider, Context context, HttpClient& client,
                                 CancelRemoteSupport cancelRemoteSupport = {});

    QCoro::Task<> leave();
    // Fails with StateError "tenant_list_closed" when the login page is gone; the
    // enterprise is left again in every case.
    QCoro::Task<> recover(qint64 target);

private:
    QCoro::Task<> recoverSteps(qint64 target);
    void leaveLocally();

    BlocProvider& _provider;
    Context _context;
    HttpClient& _client;
    CancelRemoteSupport _cancelRemoteSupport;
};
