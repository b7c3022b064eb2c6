#pragma once

#include "dao/rebuild_http.h"
#include "services/tenant_test_data/rebuild_handler.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class RebuildRegistry;

// One step of a rebuild as the dialog shows it.
struct RebuildProgress {
    QString phase;
    std::optional<QString> key;
    int completed = 0;  // receipts held at that moment
    int total = 0;      // data entries of the template

    JsonValue toJson() const;
};

// What one rebuild did and whether its writes are known to have taken effect.
struct RebuildReport {
    QString intentId;
    QString templateIdentity;
    QString anchorAt;
    qint64 tenantId = 0;
    RebuildWriteState writeState = RebuildWriteState::failed;
    QString phase;
    RebuildReceipts receipts;  // in creation order
    QList<RebuildProgress> progress;
    std::optional<JsonObject> clearResult;
    JsonObject checks;  // facts per entry key, then per "check:" + check key
    std::optional<QString> error;
    std::optional<QString> targetTenantId;
    QStringList requiredResources;
    std::optional<JsonObject> uncertainRequest;  // the last write when the state is unknown

    bool successful() const;
    JsonValue toJson() const;
};

// The refresh of the user's session after a run; never fails.
struct RebuildRefreshResult {
    bool succeeded = false;
    static QCoro::Task<RebuildRefreshResult> run(std::function<QCoro::Task<>()> refresh);
};

// Performs rebuilds over one registry: checks the server and the handlers, clears the
// target, creates and verifies every entry, and reports. Never retries or replays a
// write; every run needs an intent text this runner has not seen.
class TenantTestDataRunner {
public:
    using Clock = std::function<QDateTime()>;
    using ProgressCallback = std::function<void(const RebuildProgress&)>;

    TenantTestDataRunner(std::shared_ptr<const RebuildRegistry> registry, Clock clock);

    bool running() const { return _state->running.has_value(); }

    // While a run is in progress, that run's future whatever the arguments. Otherwise
    // throws FormatException "unregistered_template_version", StateError
    // "new_explicit_intent_required" or ArgumentError "explicit_intent_required" before
    // any request.
    QFuture<RebuildReport> run(std::shared_ptr<RebuildHttp> http, const QString& intent, ProgressCallback progress,
                               const QString& templateId, const QString& templateVersion);

private:
    struct Run;
    struct State {
        QSet<QString> usedIntents;
        std::optional<QFuture<RebuildReport>> running;
    };
    // Runs on its own data: a runner replaced during a run does not end it.
    static QCoro::Task<RebuildReport> execute(std::shared_ptr<Run> run, std::shared_ptr<State> state);

    std::shared_ptr<const RebuildRegistry> _registry;
    Clock _clock;
    std::shared_ptr<State> _state = std::make_shared<State>();
};
