#include "demo_dispatch_routes.h"

#include "demo_data_path.h"

#include "fake_mes_server.h"
#include "utils/json_reader.h"

#include <algorithm>
#include <QFile>
#include <QHash>
#include <QUrlQuery>
#include <memory>
#include <mutex>

namespace {

// The demo data and what writes have stored since; handlers run on the server's thread.
struct DemoDispatchState {
    std::mutex mutex;
    JsonObject data;
    QHash<QString, JsonObject> templates;   // by id
    QHash<QString, JsonObject> exceptions;  // by id
    QHash<QString, JsonObject> bindings;    // by scope ":" target
    QHash<QString, JsonObject> cycles;      // by id
    QList<JsonObject> stages;               // release stages, in the data's order
    QList<JsonObject> releases;             // stored releases, in the order written
    int sequence = 100;
};

QString demoDispatchText(const JsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

JsonObject demoDispatchPage(const QList<JsonObject>& rows) {
    JsonArray list;
    for (const JsonObject& row : rows)
        list.append(JsonValue(row));
    JsonObject page;
    page.insert(QStringLiteral("total"), JsonValue(static_cast<qint64>(rows.size())));
    page.insert(QStringLiteral("dataList"), JsonValue(std::move(list)));
    return page;
}

// Stores a written record with the next revision and answers with the envelope.
FakeReply demoDispatchStore(QHash<QString, JsonObject>& store, DemoDispatchState& state, JsonObject record,
                            const QString& key = {}) {
    const qint64 expected = record.value(u"expectedRevision").isNumber()
                                ? record.value(u"expectedRevision").toNumber().toInt()
                                : 0;
    QString id = demoDispatchText(record.value(u"id"));
    if (id.isEmpty())
        id = QStringLiteral("demo-%1").arg(++state.sequence);
    const QString storeKey = key.isEmpty() ? id : key;
    const auto existing = store.constFind(storeKey);
    const qint64 stored = existing == store.constEnd() ? 0 : existing->value(u"revision").toNumber().toInt();
    if (existing != store.constEnd() && stored != expected)
        return FakeReply::failure(QStringLiteral("记录已被修改，请刷新后重试"));
    record.remove(u"expectedRevision");
    record.insert(QStringLiteral("id"), id);
    record.insert(QStringLiteral("revision"), JsonValue(expected + 1));
    store.insert(storeKey, record);
    return FakeReply::success(JsonValue(record));
}

void demoDispatchLoad(DemoDispatchState& state, const QString& dataFile) {
    QFile file(demoDataPath(dataFile));
    if (!file.open(QIODevice::ReadOnly))
        return;
    state.data = JsonReader::parse(file.readAll()).toObject();
    const JsonValue calendar = state.data.value(u"calendar");
    for (const JsonValue& t : calendar[QLatin1StringView("templates")].toArray())
        state.templates.insert(demoDispatchText(t[QLatin1StringView("id")]), t.toObject());
    for (const JsonValue& e : calendar[QLatin1StringView("exceptions")].toArray())
        state.exceptions.insert(demoDispatchText(e[QLatin1StringView("id")]), e.toObject());
    for (const JsonValue& b : calendar[QLatin1StringView("bindings")].toArray())
        state.bindings.insert(demoDispatchText(b[QLatin1StringView("scope")]) + QLatin1Char(':') +
                                  demoDispatchText(b[QLatin1StringView("targetId")]),
                              b.toObject());
    for (const JsonValue& c : state.data.value(u"externalCycles").toArray())
        state.cycles.insert(demoDispatchText(c[QLatin1StringView("id")]), c.toObject());
    const JsonValue releases = state.data.value(u"releases");
    for (const JsonValue& stage : releases[QLatin1StringView("stages")].toArray())
        state.stages.append(stage.toObject());
    for (const JsonValue& view : releases[QLatin1StringView("summary")].toArray())
        state.releases.append(view.toObject());
}

// A refused write the server certainly did not store.
FakeReply demoDispatchNotWritten(const QString& message) {
    return FakeReply::businessError(message).withHeader("X-MES-Write-Outcome", "not_written");
}

// Stores a release as a new task (a share) or as phases onto its task; a repeated request
// key answers with what the first one stored, so a resent write never releases twice.
FakeReply demoDispatchRelease(DemoDispatchState& state, const JsonValue& body) {
    const QString requestKey = demoDispatchText(body["requestKey"]);
    const JsonValue& source = body["source"];
    if (requestKey.isEmpty() || !source.isObject())
        return demoDispatchNotWritten(QStringLiteral("下达请求不完整"));
    for (const JsonObject& stored : std::as_const(state.releases)) {
        if (stored.value(u"requestKey") == JsonValue(requestKey))
            return FakeReply::success(JsonValue(stored));
    }
    const JsonValue context = state.data.value(u"releases")[QLatin1StringView("context")];
    const JsonValue& share = context[QLatin1StringView("plannedShare")];
    const JsonValue& changes = body["changes"];
    const int number = ++state.sequence;
    QString taskId = demoDispatchText(source[QLatin1StringView("taskId")]);
    if (taskId.isEmpty())
        taskId = QStringLiteral("t-release-%1").arg(number);

    JsonObject task;
    task.insert(QStringLiteral("id"), taskId);
    task.insert(QStringLiteral("nodeId"), share[QLatin1StringView("stockId")]);
    task.insert(QStringLiteral("code"), QStringLiteral("RW-DEMO-%1").arg(number));
    task.insert(QStringLiteral("sts"), QStringLiteral("Y"));
    task.insert(QStringLiteral("unitId"), share[QLatin1StringView("unitId")]);
    for (const char* field : {"assignedEmployeId", "assignedMachineId", "plannedStartTime", "planTime"}) {
        const JsonValue& value = changes[QLatin1StringView(field)];
        if (value.isString())
            task.insert(QString::fromLatin1(field), value);
    }
    task.insert(QStringLiteral("number"), context[QLatin1StringView("plannedAmount")]);

    JsonObject view;
    view.insert(QStringLiteral("requestKey"), requestKey);
    view.insert(QStringLiteral("associationId"), QStringLiteral("as-%1").arg(number));
    view.insert(QStringLiteral("baseUnitId"), context[QLatin1StringView("baseUnitId")]);
    view.insert(QStringLiteral("savedAt"), QStringLiteral("2026-12-16 08:30:00"));
    view.insert(QStringLiteral("source"), source);
    view.insert(QStringLiteral("plannedShare"), share);
    view.insert(QStringLiteral("task"), JsonValue(task));
    view.insert(QStringLiteral("plannedAmount"), context[QLatin1StringView("plannedAmount")]);
    view.insert(QStringLiteral("actualAmount"), context[QLatin1StringView("plannedAmount")]);
    if (body["wholeLot"].isObject())
        view.insert(QStringLiteral("wholeLot"), body["wholeLot"]);
    state.releases.append(view);
    return FakeReply::success(JsonValue(std::move(view)));
}

// Re-plans or ends a stage under its revision.
FakeReply demoDispatchMaintainStage(DemoDispatchState& state, const JsonValue& body) {
    const QString id = demoDispatchText(body["id"]);
    for (JsonObject& stage : state.stages) {
        if (stage.value(u"id") != JsonValue(id))
            continue;
        if (stage.value(u"revision") != body["revision"])
            return demoDispatchNotWritten(QStringLiteral("阶段已被修改，请重读原阶段后再维护"));
        const QString lifecycle = demoDispatchText(stage.value(u"lifecycle"));
        if (lifecycle == QLatin1String("COMPLETED") || lifecycle == QLatin1String("ENDED"))
            return demoDispatchNotWritten(QStringLiteral("阶段已结束，不能再维护"));
        for (const char* field : {"employeeId", "plannedStartTime", "planTime"}) {
            const JsonValue& value = body[QLatin1StringView(field)];
            if (value.isString())
                stage.insert(QString::fromLatin1(field), value);
        }
        if (body["end"].isBool() && body["end"].toBool()) {
            stage.insert(QStringLiteral("lifecycle"), QStringLiteral("ENDED"));
            stage.insert(QStringLiteral("endedAt"), QStringLiteral("2026-12-16 08:30:00"));
            stage.insert(QStringLiteral("endReason"), QStringLiteral("MANUAL"));
        }
        stage.insert(QStringLiteral("revision"), JsonValue(stage.value(u"revision").toNumber().toInt() + 1));
        return FakeReply::success(JsonValue(stage));
    }
    return demoDispatchNotWritten(QStringLiteral("阶段不存在或不可访问"));
}

}  // namespace

void installDemoDispatchRoutes(FakeMesServer& server, const QString& dataFile) {
    auto state = std::make_shared<DemoDispatchState>();
    demoDispatchLoad(*state, dataFile);
    const auto section = [state](const char* name) { return state->data.value(QString::fromLatin1(name)); };

    server.route(QStringLiteral("qum/dispatch_commitment/r/warnings.ajax"), [state,
                                                                             section](const RecordedRequest&
                                                                                          request) {
        const std::lock_guard lock(state->mutex);
        const JsonValue known = section("warnings");
        JsonArray tasks;
        const JsonValue body = request.json();
        for (const JsonValue& id : body["taskIds"].toArray()) {
            JsonObject entry =
                known[id.toString()].isObject()
                    ? known[id.toString()].toObject()
                    : JsonReader::parse(
                          QStringLiteral(
                              R"({"lifecycle":"ACTIVE","active":true,"resources":[],"issues":[]})"))
                          .toObject();
            entry.insert(QStringLiteral("taskId"), id);
            tasks.append(JsonValue(std::move(entry)));
        }
        JsonObject answer =
            JsonReader::parse(
                QStringLiteral(
                    R"({"success":true,"readStartedAt":"2026-12-16 08:00:00","readFinishedAt":"2026-12-16 08:00:01",)"
                    R"("businessZone":"UTC+08:00","calendarChunkCount":2,"sourceDetailCount":4})"))
                .toObject();
        answer.insert(QStringLiteral("tasks"), JsonValue(std::move(tasks)));
        return FakeReply::json(JsonValue(std::move(answer)));
    });

    const auto byTask = [&server, state, section](const QString& path, const char* name) {
        server.route(path, [state, section, name](const RecordedRequest& request) {
            const std::lock_guard lock(state->mutex);
            const JsonValue rows = section(name)[request.queryValue(QStringLiteral("taskId"))];
            return FakeReply::success(rows.isArray() ? rows : JsonValue(JsonArray()));
        });
    };
    byTask(QStringLiteral("biz/benches/r/setup_executions.ajax"), "setupExecutions");
    byTask(QStringLiteral("biz/benches/r/setup_execution_history.ajax"), "setupExecutionHistory");
    byTask(QStringLiteral("biz/benches/r/schedule_change_logs.ajax"), "scheduleChangeLogs");
    server.route(QStringLiteral("biz/benches/schedule_w/save_setup_execution.do"),
                 [](const RecordedRequest&) {
                     return FakeReply::success(JsonValue(), QStringLiteral("执行事实已保存"));
                 });

    // Calendars.
    server.route(QStringLiteral("basic/calendar/r/list.ajax"), [state](const RecordedRequest&) {
        const std::lock_guard lock(state->mutex);
        return FakeReply::json(JsonValue(demoDispatchPage(state->templates.values())));
    });
    server.route(QStringLiteral("basic/calendar/r/load.ajax"), [state](const RecordedRequest& request) {
        const std::lock_guard lock(state->mutex);
        const auto found = state->templates.constFind(request.queryValue(QStringLiteral("id")));
        return found == state->templates.constEnd() ? FakeReply::failure(QStringLiteral("日历不存在"))
                                                    : FakeReply::json(JsonValue(*found));
    });
    server.route(QStringLiteral("basic/calendar/r/exceptions.ajax"), [state](const RecordedRequest& request) {
        const std::lock_guard lock(state->mutex);
        const QString id = demoDispatchText(request.json()["simple#id"]);
        QList<JsonObject> rows;
        for (const JsonObject& e : state->exceptions) {
            if (id.isEmpty() || e.value(u"id") == JsonValue(id))
                rows.append(e);
        }
        return FakeReply::json(JsonValue(demoDispatchPage(rows)));
    });
    server.route(QStringLiteral("basic/calendar/r/bindings.ajax"), [state](const RecordedRequest& request) {
        const std::lock_guard lock(state->mutex);
        const JsonValue body = request.json();
        const QString key =
            demoDispatchText(body["scope"]) + QLatin1Char(':') + demoDispatchText(body["targetId"]);
        JsonObject empty;
        empty.insert(QStringLiteral("scope"), body["scope"]);
        empty.insert(QStringLiteral("targetId"), body["targetId"]);
        empty.insert(QStringLiteral("revision"), JsonValue(0));
        empty.insert(QStringLiteral("segments"), JsonValue(JsonArray()));
        return FakeReply::json(JsonValue(state->bindings.value(key, empty)));
    });
    server.route(QStringLiteral("basic/calendar/r/availability.ajax"), [section](const RecordedRequest&) {
        return FakeReply::json(section("calendarAvailability"));
    });
    const auto byRequestKey = [&server, state](const QString& path, bool isTemplate) {
        server.route(path, [state, isTemplate](const RecordedRequest& request) {
            const std::lock_guard lock(state->mutex);
            const QString key = request.queryValue(QStringLiteral("requestKey"));
            for (const JsonObject& record : isTemplate ? state->templates : state->exceptions) {
                if (!key.isEmpty() && record.value(u"requestKey") == JsonValue(key))
                    return FakeReply::json(
                        JsonValue(JsonObject{{QStringLiteral("status"), QStringLiteral("found")},
                                             {QStringLiteral("value"), JsonValue(record)}}));
            }
            return FakeReply::json(
                JsonValue(JsonObject{{QStringLiteral("status"), QStringLiteral("not_found")}}));
        });
    };
    byRequestKey(QStringLiteral("basic/calendar/r/load_by_request.ajax"), true);
    byRequestKey(QStringLiteral("basic/calendar/r/exception_by_request.ajax"), false);
    server.route(QStringLiteral("basic/calendar/w/save.do"), [state](const RecordedRequest& request) {
        const std::lock_guard lock(state->mutex);
        JsonObject record = request.json().toObject();
        if (!record.contains(u"sts"))
            record.insert(QStringLiteral("sts"), QStringLiteral("Y"));
        return demoDispatchStore(state->templates, *state, std::move(record));
    });
    server.route(QStringLiteral("basic/calendar/w/exception.do"), [state](const RecordedRequest& request) {
        const std::lock_guard lock(state->mutex);
        return demoDispatchStore(state->exceptions, *state, request.json().toObject());
    });
    server.route(QStringLiteral("basic/calendar/w/bind.do"), [state](const RecordedRequest& request) {
        const std::lock_guard lock(state->mutex);
        const JsonObject record = request.json().toObject();
        const QString key = demoDispatchText(record.value(u"scope")) + QLatin1Char(':') +
                            demoDispatchText(record.value(u"targetId"));
        return demoDispatchStore(state->bindings, *state, record, key);
    });
    server.route(QStringLiteral("basic/calendar/w/set_enabled.do"), [state](const RecordedRequest& request) {
        const std::lock_guard lock(state->mutex);
        const JsonValue body = request.json();
        const QString id = demoDispatchText(body["id"]);
        if (!state->templates.contains(id))
            return FakeReply::failure(QStringLiteral("日历不存在"));
        JsonObject record = state->templates.value(id);
        record.insert(QStringLiteral("expectedRevision"), body["expectedRevision"]);
        record.insert(QStringLiteral("sts"), body["enabled"].isBool() && body["enabled"].toBool()
                                                 ? QStringLiteral("Y")
                                                 : QStringLiteral("N"));
        return demoDispatchStore(state->templates, *state, std::move(record));
    });

    // Releases of the demo run.
    server.route(QStringLiteral("biz/benches/r/release_stages.ajax"), [state](const RecordedRequest&) {
        const std::lock_guard lock(state->mutex);
        return FakeReply::json(JsonValue(demoDispatchPage(state->stages)));
    });
    server.route(QStringLiteral("biz/benches/r/release_stage.ajax"), [state](const RecordedRequest& request) {
        const std::lock_guard lock(state->mutex);
        for (const JsonObject& stage : std::as_const(state->stages)) {
            if (stage.value(u"id") == JsonValue(request.queryValue(QStringLiteral("stageId"))))
                return FakeReply::json(JsonValue(stage));
        }
        return FakeReply::failure(QStringLiteral("阶段不存在或不可访问"));
    });
    server.route(QStringLiteral("qum/solver/r/release_context.ajax"), [section](const RecordedRequest&) {
        return FakeReply::json(section("releases")[QLatin1StringView("context")]);
    });
    server.route(
        QStringLiteral("qum/solver/r/release_summary.ajax"), [state](const RecordedRequest& request) {
            const std::lock_guard lock(state->mutex);
            const QString runId = demoDispatchText(request.json()["runId"]);
            JsonArray views;
            for (const JsonObject& view : std::as_const(state->releases)) {
                if (runId.isEmpty() || view.value(u"source")[QLatin1StringView("runId")] == JsonValue(runId))
                    views.append(JsonValue(view));
            }
            return FakeReply::json(JsonValue(std::move(views)));
        });
    server.route(
        QStringLiteral("qum/solver/r/release_receipt.ajax"), [state](const RecordedRequest& request) {
            const std::lock_guard lock(state->mutex);
            for (const JsonObject& view : std::as_const(state->releases)) {
                if (view.value(u"requestKey") == JsonValue(request.queryValue(QStringLiteral("requestKey"))))
                    return FakeReply::json(JsonValue(view));
            }
            return FakeReply::json(JsonValue());
        });
    for (const QString& path : {QStringLiteral("biz/benches/w/release_schedule.do"),
                                QStringLiteral("biz/benches/schedule_w/release_schedule_phases.do")}) {
        server.route(path, [state](const RecordedRequest& request) {
            const std::lock_guard lock(state->mutex);
            return demoDispatchRelease(*state, request.json());
        });
    }
    server.route(QStringLiteral("biz/benches/schedule_w/maintain_release_stage.do"),
                 [state](const RecordedRequest& request) {
                     const std::lock_guard lock(state->mutex);
                     return demoDispatchMaintainStage(*state, request.json());
                 });

    // External cycles.
    server.route(QStringLiteral("basic/external_cycle/r/context.ajax"), [state](
                                                                            const RecordedRequest& request) {
        const std::lock_guard lock(state->mutex);
        JsonArray nodes;
        const JsonValue body = request.json();
        for (const JsonValue& node : body["nodes"].toArray()) {
            QList<JsonObject> mine;
            for (const JsonObject& c : state->cycles) {
                if (c.value(u"nodeId") == node[QLatin1StringView("nodeId")])
                    mine.append(c);
            }
            JsonObject context;
            context.insert(QStringLiteral("nodeId"), node[QLatin1StringView("nodeId")]);
            context.insert(QStringLiteral("status"), mine.isEmpty()     ? QStringLiteral("UNREGISTERED")
                                                     : mine.size() == 1 ? QStringLiteral("UNIQUE")
                                                                        : QStringLiteral("MULTIPLE"));
            context.insert(QStringLiteral("scopeComplete"), true);
            context.insert(QStringLiteral("registeredCount"), JsonValue(static_cast<qint64>(mine.size())));
            context.insert(QStringLiteral("availableCount"), JsonValue(static_cast<qint64>(mine.size())));
            context.insert(QStringLiteral("unique"),
                           mine.size() == 1 ? JsonValue(mine.first()) : JsonValue());
            // The registration of the party asked for, when it has one.
            JsonValue selected;
            for (const JsonObject& c : mine) {
                if (node[QLatin1StringView("traderId")].isString() &&
                    c.value(u"traderId") == node[QLatin1StringView("traderId")])
                    selected = JsonValue(c);
            }
            context.insert(QStringLiteral("selected"), selected);
            nodes.append(JsonValue(std::move(context)));
        }
        return FakeReply::json(JsonValue(
            JsonObject{{QStringLiteral("success"), true}, {QStringLiteral("nodes"), JsonValue(nodes)}}));
    });
    server.route(QStringLiteral("basic/external_cycle/r/list.ajax"), [state](const RecordedRequest& request) {
        const std::lock_guard lock(state->mutex);
        const JsonValue body = request.json();
        const JsonValue node = body["simple#nodeId"];
        QList<JsonObject> rows;
        for (const JsonObject& c : state->cycles) {
            if (c.value(u"nodeId") == node)
                rows.append(c);
        }
        // Newest first, one page of them.
        std::sort(rows.begin(), rows.end(), [](const JsonObject& a, const JsonObject& b) {
            return demoDispatchText(a.value(u"id")) > demoDispatchText(b.value(u"id"));
        });
        const qsizetype begin = body["begin"].isNumber() ? body["begin"].toNumber().toInt() : 0;
        const qsizetype size = body["pageSize"].isNumber() ? body["pageSize"].toNumber().toInt() : 20;
        JsonObject page = demoDispatchPage(rows.mid(begin, size));
        page.insert(QStringLiteral("total"), JsonValue(static_cast<qint64>(rows.size())));
        return FakeReply::json(JsonValue(std::move(page)));
    });
    server.route(QStringLiteral("basic/external_cycle/w/save.do"), [state](const RecordedRequest& request) {
        const std::lock_guard lock(state->mutex);
        JsonObject record = request.json().toObject();
        const QString id = demoDispatchText(record.value(u"id"));
        if (!id.isEmpty() && state->cycles.contains(id)) {
            JsonObject merged = state->cycles.value(id);
            merged.insert(QStringLiteral("durationSeconds"), record.value(u"durationSeconds"));
            merged.insert(QStringLiteral("expectedRevision"), record.value(u"expectedRevision"));
            record = merged;
        } else {
            record.insert(QStringLiteral("available"), true);
        }
        FakeReply reply = demoDispatchStore(state->cycles, *state, record);
        const JsonValue stored = JsonReader::parse(reply.body)[QLatin1StringView("result")];
        if (!stored.isObject())
            return reply;
        JsonObject body = stored.toObject();
        body.insert(QStringLiteral("success"), true);
        return FakeReply::json(JsonValue(std::move(body)));
    });
    server.route(QStringLiteral("basic/external_cycle/w/delete.do"), [state](const RecordedRequest& request) {
        const std::lock_guard lock(state->mutex);
        const JsonValue body = request.json();
        const QString id = demoDispatchText(body["id"]);
        // Only the revision that was read removes the registration.
        const auto found = state->cycles.constFind(id);
        const bool current = found != state->cycles.constEnd() && body["expectedRevision"].isNumber() &&
                             found->value(u"revision").toNumber().toInt() ==
                                 body["expectedRevision"].toNumber().toInt();
        const bool removed = current && state->cycles.remove(id) > 0;
        return FakeReply::json(JsonValue(
            JsonObject{{QStringLiteral("success"), removed}, {QStringLiteral("deleted"), removed}}));
    });
}
