#include "services/tenant_test_data/tenant_test_data_runner.h"

#include "services/tenant_test_data/rebuild_registry.h"
#include "utils/async.h"
#include "utils/errors.h"
#include "utils/rebuild_template_reader.h"

#include <QTimeZone>

namespace {

bool runnerIsOne(const JsonValue& value) {
    const JsonNumber* number = value.asNumber();
    return number && number->isInteger() && number->toInt() == 1;
}

bool runnerIsText(const JsonValue& value, const QString& expected) {
    const QString* text = value.asString();
    return text && *text == expected;
}

JsonArray runnerTexts(const QStringList& values) {
    JsonArray out;
    for (const QString& value : values)
        out.append(value);
    return out;
}

JsonValue runnerOptional(const std::optional<QString>& value) {
    return value ? JsonValue(*value) : JsonValue();
}

JsonValue runnerOptional(const std::optional<JsonObject>& value) {
    return value ? JsonValue(*value) : JsonValue();
}

}  // namespace

JsonValue RebuildProgress::toJson() const {
    return JsonObject{{QStringLiteral("phase"), phase},
                      {QStringLiteral("key"), runnerOptional(key)},
                      {QStringLiteral("completed"), completed},
                      {QStringLiteral("total"), total}};
}

bool RebuildReport::successful() const {
    return writeState == RebuildWriteState::confirmed && phase == QLatin1String("completed");
}

JsonValue RebuildReport::toJson() const {
    JsonObject receiptsJson;
    for (const auto& [key, receipt] : receipts)
        receiptsJson.insert(key, JsonObject{{QStringLiteral("id"), receipt->id()},
                                            {QStringLiteral("facts"), receipt->facts()}});
    JsonArray progressJson;
    for (const RebuildProgress& step : progress)
        progressJson.append(step.toJson());
    JsonObject out;
    out.insert(QStringLiteral("intentId"), intentId);
    out.insert(QStringLiteral("template"), templateIdentity);
    out.insert(QStringLiteral("targetTenantId"), runnerOptional(targetTenantId));
    out.insert(QStringLiteral("mode"), QStringLiteral("ALL"));
    out.insert(QStringLiteral("protocolVersion"), 1);
    out.insert(QStringLiteral("requiredResources"), runnerTexts(requiredResources));
    out.insert(QStringLiteral("uncertainRequest"), runnerOptional(uncertainRequest));
    out.insert(QStringLiteral("anchorAt"), anchorAt);
    out.insert(QStringLiteral("tenantId"), tenantId);
    out.insert(QStringLiteral("outcome"), rebuildWriteStates().name(writeState));
    out.insert(QStringLiteral("phase"), phase);
    out.insert(QStringLiteral("receipts"), std::move(receiptsJson));
    out.insert(QStringLiteral("progress"), std::move(progressJson));
    out.insert(QStringLiteral("clearResult"), runnerOptional(clearResult));
    out.insert(QStringLiteral("checks"), checks);
    out.insert(QStringLiteral("error"), runnerOptional(error));
    out.insert(QStringLiteral("automaticReplayAllowed"), false);
    return out;
}

QCoro::Task<RebuildRefreshResult> RebuildRefreshResult::run(std::function<QCoro::Task<>()> refresh) {
    RebuildRefreshResult result;
    try {
        auto refreshing = refresh();
        co_await std::move(refreshing);
        result.succeeded = true;
    } catch (...) {
        result.succeeded = false;
    }
    co_return result;
}

struct TenantTestDataRunner::Run {
    std::shared_ptr<const RebuildRegistry> registry;
    const RebuildTemplate* rebuildTemplate = nullptr;
    std::shared_ptr<RebuildHttp> http;
    QString intent;
    ProgressCallback callback;
    RebuildAnchor anchor{0};

    QString phase;
    RebuildReceipts receipts;
    QList<RebuildProgress> progress;
    std::optional<JsonObject> clearResult;
    JsonObject checks;
    std::optional<QString> target;
    bool writeMark = false;
    std::optional<RebuildWriteState> endState;  // an end decided without an error
    std::optional<QString> endError;

    void enter(const QString& next, std::optional<QString> key = std::nullopt) {
        phase = next;
        RebuildProgress step{next, std::move(key), static_cast<int>(receipts.size()),
                             static_cast<int>(rebuildTemplate->entries.size())};
        progress.append(step);
        if (!callback)
            return;
        try {
            callback(step);
        } catch (...) {
            // The callback only watches; it cannot stop the run.
        }
    }
};

TenantTestDataRunner::TenantTestDataRunner(std::shared_ptr<const RebuildRegistry> registry, Clock clock)
    : _registry(std::move(registry)), _clock(std::move(clock)) {}

QFuture<RebuildReport> TenantTestDataRunner::run(std::shared_ptr<RebuildHttp> http, const QString& intent,
                                                 ProgressCallback progress, const QString& templateId,
                                                 const QString& templateVersion) {
    if (_state->running)
        return *_state->running;
    const RebuildTemplate& rebuildTemplate = _registry->require(templateId, templateVersion);
    if (_state->usedIntents.contains(intent))
        throw StateError(QStringLiteral("new_explicit_intent_required"));
    if (intent.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("explicit_intent_required"));
    auto run = std::make_shared<Run>();
    run->registry = _registry;
    run->rebuildTemplate = &rebuildTemplate;
    run->http = std::move(http);
    run->intent = intent;
    run->callback = std::move(progress);
    run->anchor = RebuildAnchor::fromDateTime(_clock().toUTC());
    _state->usedIntents.insert(intent);
    QFuture<RebuildReport> future = shareTask(execute(run, _state));
    // A run that ended at once has already cleared its mark.
    if (!future.isFinished())
        _state->running = future;
    return future;
}

QCoro::Task<RebuildReport> TenantTestDataRunner::execute(std::shared_ptr<Run> run, std::shared_ptr<State> state) {
    const RebuildTemplate& tmpl = *run->rebuildTemplate;
    const RebuildManifest& manifest = tmpl.manifest;
    RebuildHttp& http = *run->http;
    std::exception_ptr failure;
    try {
        // Preflight: nothing is written.
        run->enter(QStringLiteral("preflight"));
        auto readingTarget = http.target();
        const QString target = co_await std::move(readingTarget);
        run->target = target;
        auto readingOptions = http.options(target);
        const JsonObject options = co_await std::move(readingOptions);
        const QStringList capabilities = RebuildTemplateReader::strings(options.value(u"capabilities"));
        bool admitted = runnerIsOne(options.value(u"protocolVersion")) &&
                        runnerIsText(options.value(u"targetTenantId"), target) &&
                        options.value(u"eligible") == JsonValue(true) &&
                        options.value(u"allowAllClear") == JsonValue(true) &&
                        options.value(u"allowRebuild") == JsonValue(true) &&
                        capabilities.contains(QStringLiteral("native-tenant-rbac-v1"));
        for (const QString& capability : manifest.requiredCapabilities)
            admitted = admitted && capabilities.contains(capability);
        if (!admitted)
            throw FormatException(QStringLiteral("unsupported_target_contract"));
        auto choosing = http.chooseTarget();
        co_await std::move(choosing);
        for (const RebuildEntry& entry : tmpl.entries) {
            const auto handler = run->registry->handlers().find(entry.kind);
            if (handler == run->registry->handlers().end() || !handler->second)
                throw FormatException(QStringLiteral("missing_executor"));
            auto checking = handler->second->preflight(entry.data, http);
            co_await std::move(checking);
        }
        for (const RebuildEntry& check : tmpl.checks) {
            const auto handler = run->registry->checks().find(check.kind);
            if (handler == run->registry->checks().end() || !handler->second)
                throw FormatException(QStringLiteral("missing_check_executor"));
            auto checking = handler->second->preflight(check.data);
            co_await std::move(checking);
        }
        auto askingClear = http.preflight(target, manifest.requiredResources, TenantTestDataClearMode::all);
        const JsonObject clearPreflight = co_await std::move(askingClear);
        if (!runnerIsOne(clearPreflight.value(u"protocolVersion")) ||
            !runnerIsText(clearPreflight.value(u"targetTenantId"), target) ||
            !runnerIsText(clearPreflight.value(u"mode"), QStringLiteral("ALL")) ||
            clearPreflight.value(u"ready") != JsonValue(true) ||
            !runnerIsText(clearPreflight.value(u"inventoryVersion"), RebuildHttp::inventoryVersion()))
            throw FormatException(QStringLiteral("unsupported_clear_contract"));

        // Clear: the only step that removes data.
        run->enter(QStringLiteral("clear"));
        run->writeMark = true;
        auto clearing = http.clear(target, manifest.requiredResources, TenantTestDataClearMode::all);
        const TenantTestDataClearResult cleared = co_await std::move(clearing);
        run->clearResult = cleared.reply;
        run->writeMark = false;
        if (!cleared.successful()) {
            run->endState = cleared.outcome == QLatin1String("UNKNOWN") ? RebuildWriteState::unknown
                                                                         : RebuildWriteState::failed;
            run->endError = QStringLiteral("clear_incomplete");
        } else {
            run->enter(QStringLiteral("context"));
            auto choosingAgain = http.chooseTarget();
            co_await std::move(choosingAgain);
            const RebuildContext context(http, run->anchor, run->receipts);

            for (const RebuildEntry& entry : tmpl.entries) {
                run->enter(QStringLiteral("create"), entry.key);
                run->writeMark = true;
                const RebuildExecutor& handler = *run->registry->handlers().at(entry.kind);
                auto creating = handler.create(entry.data, context);
                RebuildReceipt receipt = co_await std::move(creating);
                run->receipts.insert(entry.key, std::make_shared<const RebuildReceipt>(std::move(receipt)));
                run->writeMark = false;
                run->enter(QStringLiteral("created"), entry.key);
            }

            run->enter(QStringLiteral("verify"));
            for (const RebuildEntry& entry : tmpl.entries) {
                const RebuildExecutor& handler = *run->registry->handlers().at(entry.kind);
                const RebuildReceipt receipt = **run->receipts.find(entry.key);
                auto verifying = handler.verify(entry.data, receipt, context);
                JsonObject facts = co_await std::move(verifying);
                run->checks.insert(entry.key, std::move(facts));
            }
            for (const RebuildEntry& check : tmpl.checks) {
                const RebuildCheckExecutor& handler = *run->registry->checks().at(check.kind);
                auto verifying = handler.verify(check.data, context);
                JsonObject facts = co_await std::move(verifying);
                run->checks.insert(QStringLiteral("check:") + check.key, std::move(facts));
            }
            run->enter(QStringLiteral("completed"));
            run->endState = RebuildWriteState::confirmed;
        }
    } catch (...) {
        failure = std::current_exception();
    }

    RebuildReport report;
    report.intentId = run->intent;
    report.templateIdentity = manifest.identity();
    report.anchorAt = run->anchor.anchorAt();
    report.tenantId = http.tenantId();
    report.phase = run->phase;
    report.receipts = run->receipts;
    report.progress = run->progress;
    report.clearResult = run->clearResult;
    report.checks = run->checks;
    report.targetTenantId = run->target;
    report.requiredResources = manifest.requiredResources;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const RebuildHttpFailure& error) {
            report.writeState = error.writeState();
            report.error = error.toString();
        } catch (const FormatException& error) {
            report.writeState = run->writeMark ? RebuildWriteState::unknown : RebuildWriteState::failed;
            report.error = error.message();
        } catch (...) {
            report.writeState = run->writeMark ? RebuildWriteState::unknown : RebuildWriteState::failed;
            report.error = QStringLiteral("rebuild_") + run->phase + QStringLiteral("_failed");
        }
    } else {
        report.writeState = run->endState.value_or(RebuildWriteState::failed);
        report.error = run->endError;
    }
    if (report.writeState == RebuildWriteState::unknown)
        report.uncertainRequest = http.lastWriteRequest();
    state->running.reset();
    co_return report;
}
