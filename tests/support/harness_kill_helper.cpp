// Runs the capability harness over a real agent store on a batch of two calls of a test write
// capability that POSTs one record per call to the fixture server; with --scenario form, on one
// "form.create" call with "save_now" on two forms whose save adapter POSTs one record per form. With --point
// NAME [--occurrence N] it announces "REACHED NAME" on standard output when the fault-injection point is
// reached for the N-th time and then blocks there until the test kills it. Without a point it runs the batch
// to the end and prints one "OUTCOME <call id> <code> <output json>" line per call.
//
//   harness_kill_helper --server URL [--scenario form] [--point NAME] [--occurrence N]
// The agent store lives under $LOCALAPPDATA.

#include "ai_harness/adapters/storage/application_ai_harness_storage.h"
#include "ai_harness/adapters/storage/durable_capability_call_store.h"
#include "ai_harness/application/capability_call_store_port.h"
#include "ai_harness/application/capability_harness.h"
#include "ai_harness/application/capability_reference_store.h"
#include "ai_harness/application/form_vnext_runtime.h"
#include "ai_harness/core/capability_descriptor.h"
#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/capability_executor.h"
#include "ai_harness/core/capability_operation.h"
#include "ai_harness/core/capability_operation_catalog.h"
#include "ai_harness/core/capability_registry.h"
#include "ai_harness/core/capability_schema.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "ai_harness/core/work_aggregate.h"
#include "ai_harness/core/work_input.h"
#include "utils/app_scope.h"
#include "utils/async.h"
#include "utils/errors.h"
#include "utils/fault_injection.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

const QString kKillWork = QStringLiteral("w1");
const QString kKillTurn = QStringLiteral("t1");

// Counts the hits of every point; blocks for good at the chosen hit.
class KillPoint {
public:
    KillPoint(QString point, int occurrence) : _point(std::move(point)), _occurrence(occurrence) {}

    void reach(const QString& point) {
        {
            const std::lock_guard lock(_mutex);
            std::fprintf(stderr, "HIT %s\n", qPrintable(point));
            if (point != _point || ++_hits != _occurrence)
                return;
            std::printf("REACHED %s\n", qPrintable(point));
            std::fflush(stdout);
        }
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }

private:
    std::mutex _mutex;
    QString _point;
    int _occurrence;
    int _hits = 0;
};

// Evaluates a form of one text field; each save POSTs the form's quantity, once per form.
class KillFormAdapter final : public FormVNextSaveAdapter {
public:
    KillFormAdapter(QNetworkAccessManager& network, QString server)
        : _network(network), _server(std::move(server)) {}

    void ensureScope() override {}
    QCoro::Task<FormVNextEvaluation> evaluate(std::optional<FormVNextEvaluation> current,
                                              std::optional<ResolvedOperationTarget>,
                                              QList<JsonObject> changes, const TurnCancellationToken&,
                                              CapabilityExecutionContext&) override {
        JsonObject values = current ? current->values() : JsonObject{{"quantity", JsonValue()}};
        for (const JsonObject& change : changes)
            values.insert(change.value(u"field").toString(), change.value(u"value"));
        co_return FormVNextEvaluation({}, values);
    }
    QCoro::Task<FormVNextSaveReceipt> save(FormVNextSaveEntry entry, const TurnCancellationToken&,
                                           CapabilityExecutionContext&) override {
        QNetworkRequest request(QUrl(_server + QStringLiteral("test/form_saves.ajax")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const JsonObject body{{"call", "c1"}, {"form", entry.evaluation.values().value(u"quantity")}};
        QNetworkReply* reply = _network.post(request, JsonWriter::write(body).toUtf8());
        co_await qCoro(reply).waitForFinished();
        const bool failed = reply->error() != QNetworkReply::NoError;
        reply->deleteLater();
        if (failed)
            throw FormVNextSaveFailure(QStringLiteral("server_error"), std::nullopt, false);
        FaultInjection::reach(QStringLiteral("test.form_saved"));
        co_return FormVNextSaveReceipt{};
    }

private:
    QNetworkAccessManager& _network;
    QString _server;
};

std::shared_ptr<const CapabilityOperationCatalog> killFormCatalog() {
    CapabilityOperationOptions options;
    options.invocationModes =
        QList<CapabilityOperationInvocationMode>{CapabilityOperationInvocationMode::direct};
    return std::make_shared<const CapabilityOperationCatalog>(
        QList<CapabilityOperation>{CapabilityOperation(
            QStringLiteral("order.form.create"), CapabilityOperationKind::form, QStringLiteral("order"),
            QStringLiteral("订单"), UnavailableCapabilityExecutor::executorVersion(),
            UnavailableCapabilityExecutor::instance(), options)},
        CapabilityOperationCatalog::systemVersion());
}

FormTypeDefinition killFormDefinition() {
    FormTypeDefinition form{.type = QStringLiteral("order.form.create"),
                            .description = QStringLiteral("订单")};
    form.defaultSaveMode = QStringLiteral("save");
    form.saveModes = {QStringLiteral("save")};
    FormFieldDefinition quantity;
    quantity.field = QStringLiteral("quantity");
    quantity.editable = true;
    form.fields = {quantity};
    return form;
}

CapabilityToolCall killHelperCall(const CapabilityRegistration& registration, const QString& callId) {
    CapabilityToolCall call{.inputSchema = registration.inputSchema};
    call.workId = kKillWork;
    call.turnId = kKillTurn;
    call.callId = callId;
    call.capabilityId = registration.descriptor.id();
    call.capabilityVersion = registration.descriptor.version();
    call.inputSchemaRevision = registration.descriptor.inputSchemaRevision();
    call.outputSchemaRevision = registration.descriptor.outputSchemaRevision();
    call.contextRevision = 1;
    const bool form = registration.descriptor.id() == u"form.create";
    call.arguments =
        form ? JsonObject{{"operation", "order.form.create"},
                          {"forms", JsonArray{JsonObject{{"input", JsonObject{{"quantity", "1"}}}},
                                              JsonObject{{"input", JsonObject{{"quantity", "2"}}}}}},
                          {"save_now", true}}
             : JsonObject{{"record", callId}};
    call.ownerItemId = "fc-" + callId;
    call.ownerItemJson = JsonWriter::write(JsonObject{{"type", "function_call"},
                                                      {"status", "completed"},
                                                      {"call_id", callId},
                                                      {"name", form ? "form_create" : "test_write"},
                                                      {"arguments", JsonWriter::write(call.arguments)},
                                                      {"id", call.ownerItemId}});
    return call;
}

QCoro::Task<int> killHelperRun(QString server, bool formScenario) {
    ApplicationAiHarnessStorage storage(QStringLiteral("u"), QStringLiteral("t"));
    if (!co_await storage.loadAdmissionReceipt(QStringLiteral("s1"))) {
        WorkInputAdmission admission;
        admission.submissionId = QStringLiteral("s1");
        admission.workId = kKillWork;
        admission.turnId = kKillTurn;
        admission.userMessage = QStringLiteral("记两笔");
        admission.admittedAt = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        admission.newWork = WorkAggregate::create(admission.workId, admission.userMessage);
        co_await storage.admitInput(admission);
    }
    auto durable = DurableCapabilityCallStore::ordered(storage, {});
    DurableCapabilityCallStorePort port(*durable);

    // The second write starts only once the first call has settled, so the points of the two
    // calls come in one fixed order.
    auto firstSettled = std::make_shared<QPromise<void>>();
    firstSettled->start();
    QNetworkAccessManager network;
    const auto write = [&network, server, firstSettled](
                           JsonObject arguments, const TurnCancellationToken&,
                           CapabilityExecutionContext& context) -> QCoro::Task<std::optional<JsonObject>> {
        const QString record = arguments.value(u"record").toString();
        if (record != u"c1") {
            QFuture<void> previous = firstSettled->future();
            co_await previous;
            FaultInjection::reach(QStringLiteral("test.between_completions"));
        }
        context.trackWriteDispatch();
        context.markWriteDispatchStarted();
        QNetworkRequest request(QUrl(server + QStringLiteral("test/writes.ajax")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const JsonObject body{{"call", record}, {"work", kKillWork}, {"turn", kKillTurn}};
        QNetworkReply* reply = network.post(request, JsonWriter::write(body).toUtf8());
        co_await qCoro(reply).waitForFinished();
        const QByteArray bytes = reply->readAll();
        const bool failed = reply->error() != QNetworkReply::NoError;
        reply->deleteLater();
        if (failed)
            throw CapabilityFailure(QStringLiteral("server_error"), CapabilityOutcomeCertainty::unknown);
        FaultInjection::reach(QStringLiteral("test.reply_received"));
        const JsonObject answer = JsonReader::parse(QString::fromUtf8(bytes)).toObject();
        co_return JsonObject{{"write_id", answer.value(u"id")}};
    };
    CapabilityDescriptorOptions options;
    options.executionEffect = CapabilityExecutionEffect::write;
    CapabilityRegistry registry;
    registry.registerCapability(CapabilityRegistration{
        CapabilityDescriptor(QStringLiteral("test.write"), QStringLiteral("记一笔"),
                             QStringLiteral("测试写入"), 1, options),
        CapabilitySchema::object({{QStringLiteral("record"), CapabilitySchema::string()}}),
        std::make_shared<CallbackCapabilityExecutor>(
            [](JsonObject, const TurnCancellationToken&) -> QCoro::Task<JsonObject> {
                co_return JsonObject{};
            },
            write),
        CallbackCapabilityProjector([](const JsonObject& r) { return CapabilityProjection(r); })});
    const std::unique_ptr<CapabilityReferenceStore> references =
        CapabilityReferenceStore::compact(storage, QStringLiteral("t"), QStringLiteral("u"));
    FormVNextRuntime forms(
        nullptr, {}, {}, CapabilitySchema::jsonObject(), killFormCatalog(), *references,
        {FormTypeRegistration{killFormDefinition(), std::make_shared<KillFormAdapter>(network, server)}},
        CapabilitySchema::jsonObject(), CapabilitySchema::jsonObject());
    registry.registerCapability(CapabilityRegistration{
        CapabilityDescriptor(QStringLiteral("form.create"), QStringLiteral("新建表单"),
                             QStringLiteral("新建并保存表单"), 1, options),
        CapabilitySchema::object(
            {{QStringLiteral("operation"), CapabilitySchema::string()},
             {QStringLiteral("forms"),
              CapabilitySchema::array(CapabilitySchema::object(
                  {{QStringLiteral("input"),
                    CapabilitySchema::object({{QStringLiteral("quantity"), CapabilitySchema::string()}})}}))},
             {QStringLiteral("save_now"), CapabilitySchema::boolean()}}),
        std::make_shared<CallbackCapabilityExecutor>(
            [](JsonObject, const TurnCancellationToken&) -> QCoro::Task<JsonObject> {
                co_return JsonObject{};
            },
            [&forms](JsonObject arguments, const TurnCancellationToken& token,
                     CapabilityExecutionContext& context) -> QCoro::Task<std::optional<JsonObject>> {
                auto created = forms.create(std::move(arguments), token, context);
                co_return co_await std::move(created);
            }),
        CallbackCapabilityProjector([](const JsonObject& r) { return CapabilityProjection(r); })});
    auto contract = std::make_shared<const CapabilityContract>(QStringLiteral("catalog:kill"), registry);

    CapabilityResultHooks hooks;
    hooks.discloseOperationMemory = [](JsonObject result, const TurnCancellationToken&,
                                       CapabilityExecutionContext&) -> QCoro::Task<JsonObject> {
        co_return result;
    };
    QHash<QString, CapabilityWorkSnapshot> works{{kKillWork, CapabilityWorkSnapshot{true, kKillTurn}}};
    CapabilityHarness harness(
        CapabilityHarness::contractBinding(storage), std::make_shared<CapabilityContractCatalog>(contract),
        nullptr, port,
        [firstSettled](const CapabilityToolCall& call) -> QCoro::Task<> {
            if (call.callId == u"c1")
                firstSettled->finish();
            co_return;
        },
        [](const QList<CapabilityToolCall>&) {}, hooks,
        [works] {
            return CapabilityRuntimeSnapshot{{1}, works};
        },
        [](const QString&, const QString&, const CapabilityDescriptor&) -> std::optional<CapabilityFailure> {
            return std::nullopt;
        },
        nullptr);

    const auto registration =
        contract->find(formScenario ? QStringLiteral("form.create") : QStringLiteral("test.write"));
    TurnCancellationToken token;
    QList<CapabilityToolCall> calls{killHelperCall(*registration, QStringLiteral("c1"))};
    if (!formScenario)
        calls.append(killHelperCall(*registration, QStringLiteral("c2")));
    auto batch = harness.executeBatch(calls, token);
    const QList<CapabilityExecutionOutcome> outcomes = co_await std::move(batch);
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        const CapabilityExecutionOutcome& outcome = outcomes.at(i);
        std::printf("OUTCOME %s %s %s\n", qPrintable(calls.at(i).callId),
                    qPrintable(outcome.code().value_or(QStringLiteral("success"))),
                    qPrintable(JsonWriter::write(outcome.providerOutput())));
    }
    std::fflush(stdout);
    co_await storage.close();
    co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("server"), QStringLiteral("fixture server base URL"), QStringLiteral("url")});
    parser.addOption(
        {QStringLiteral("point"), QStringLiteral("fault-injection point"), QStringLiteral("name")});
    parser.addOption({QStringLiteral("scenario"), QStringLiteral("\"form\": one form.create call"),
                      QStringLiteral("name")});
    parser.addOption({QStringLiteral("occurrence"), QStringLiteral("which hit of the point"),
                      QStringLiteral("n"), QStringLiteral("1")});
    parser.process(app);

    AppScope scope;
    AppScope::Installation installation(scope);
    std::shared_ptr<KillPoint> kill;
    if (parser.isSet(QStringLiteral("point"))) {
        kill = std::make_shared<KillPoint>(parser.value(QStringLiteral("point")),
                                           parser.value(QStringLiteral("occurrence")).toInt());
        FaultInjection::install([kill](const QString& point) { kill->reach(point); });
    }
    int exitCode = 1;
    QTimer::singleShot(0, &app, [&] {
        startDetached([](QString server, bool formScenario, int& code) -> QCoro::Task<> {
            try {
                code = co_await killHelperRun(std::move(server), formScenario);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "FAILED %s\n", error.what());
            }
            QCoreApplication::quit();
        }(parser.value(QStringLiteral("server")), parser.value(QStringLiteral("scenario")) == u"form",
                                                                       exitCode));
    });
    app.exec();
    return exitCode;
}
