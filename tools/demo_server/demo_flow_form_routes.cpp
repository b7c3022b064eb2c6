#include "demo_flow_form_routes.h"

#include "demo_allocation_data.h"

#include "fake_mes_server.h"
#include "utils/decimal.h"
#include "utils/json_reader.h"
#include "utils/json_value.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <memory>

namespace {

// Two confirmed reports of 车削 (one with its rows, one whose row belongs to a process
// since removed) and a cancelled one.
const char* kDemoFlowFormReports = R"([
  {"id":"al-rs-1","serialNumber":"RS250512001","nodeId":"n-turn","belongItemId":"i-gearbox","allocType":"RS",
   "sts":"Y","stockType":0,"number":"20","unitId":"u-pcs","realAmount":"20","employeId":"e-wang","batchId":"b-turn-0503",
   "batchCode":"CX250503","memo":"早班","createDate":"2025-05-12T08:30:00.000"},
  {"id":"al-rs-2","serialNumber":"RS250512002","nodeId":"n-turn","belongItemId":"i-gearbox","allocType":"RS",
   "sts":"Y","stockType":1,"number":"2","unitId":"u-pcs","realAmount":"2","memo":"崩刃","createDate":"2025-05-12T10:05:00.000"},
  {"id":"al-rs-3","serialNumber":"RS250511007","nodeId":"n-turn","belongItemId":"i-gearbox","allocType":"RS",
   "sts":"R","stockType":0,"number":"5","unitId":"u-pcs","realAmount":"5","createDate":"2025-05-11T16:40:00.000"}])";

const char* kDemoFlowFormRows = R"({
  "al-rs-1":[{"id":"pf-1","allocationId":"al-rs-1","baseProcessId":"bp-rough","nodeId":"n-turn","employeId":"e-wang",
              "employeTypeId":"et-turner","number":"20","unitId":"u-pcs","duration":"3.5","singlePrice":"0.8"}],
  "al-rs-2":[{"id":"pf-2","allocationId":"al-rs-2","baseProcessId":"bp-old","processName":"旧倒角","nodeId":"n-turn",
              "number":"2","unitId":"u-pcs"}]})";

struct DemoFlowFormState {
    QMutex mutex;
    DemoStockMove moveStock;
    JsonArray reports;
    QHash<QString, JsonArray> rows;
    int serial = 0;
};

QString demoFlowFormText(const JsonObject& o, QStringView key) {
    const JsonValue* v = o.find(key);
    return v && v->isString() ? v->toString() : QString();
}

// The reports the list's fixed search selects.
JsonArray demoFlowFormMatching(const JsonArray& reports, const JsonObject& search) {
    JsonArray out;
    for (const JsonValue& report : reports) {
        const JsonObject& o = report.toObject();
        bool keep = true;
        for (const auto& [param, key] :
             {std::pair{u"simple#nodeId", u"nodeId"}, std::pair{u"simple#allocType", u"allocType"},
              std::pair{u"simple#sts", u"sts"}}) {
            const QString wanted = demoFlowFormText(search, param);
            if (!wanted.isEmpty() && demoFlowFormText(o, key) != wanted)
                keep = false;
        }
        if (keep && demoAllocationMatches(o, search))
            out.append(report);
    }
    return out;
}

Decimal demoFlowFormAmount(const JsonObject& o, QStringView key) {
    const JsonValue* v = o.find(key);
    if (v && v->isNumber())
        return Decimal::parse(v->toNumber().text());
    if (v && v->isString())
        return Decimal::tryParse(v->toString()).value_or(Decimal());
    return Decimal();
}

qint64 demoFlowFormInt(const JsonObject& o, QStringView key, qint64 fallback) {
    const JsonValue* v = o.find(key);
    return v && v->isNumber() ? v->toNumber().text().toLongLong() : fallback;
}

// A stored movement moves its node's stock by the count as posted: receipts and returns in,
// stock-outs, picking and purchase returns out.
void demoFlowFormMoveStock(const DemoFlowFormState& state, const JsonObject& record) {
    if (!state.moveStock)
        return;
    const Decimal number = demoFlowFormAmount(record, u"number");
    if (number.isZero())
        return;
    state.moveStock(demoFlowFormText(record, u"nodeId"), number, demoFlowFormInt(record, u"stockType", 0) != 0);
}

// Keeps one posted movement as a confirmed record of its node; the refusal text, or empty.
QString demoFlowFormKeepMovement(DemoFlowFormState& state, const JsonObject& record) {
    const QString nodeId = demoFlowFormText(record, u"nodeId");
    if (nodeId.isEmpty())
        return QStringLiteral("缺少节点");
    const QString number = demoFlowFormText(record, u"number");
    if (!number.isEmpty() && !Decimal::tryParse(number))
        return QStringLiteral("数量无效");
    ++state.serial;
    JsonObject kept = record;
    const QString type = demoFlowFormText(record, u"allocType");
    kept.insert(QStringLiteral("id"), QStringLiteral("al-%1-new-%2").arg(type.toLower()).arg(state.serial));
    kept.insert(QStringLiteral("serialNumber"),
                QString(type + QStringLiteral("2505129%1").arg(state.serial, 2, 10, QLatin1Char('0'))));
    kept.insert(QStringLiteral("sts"), QStringLiteral("Y"));
    kept.insert(QStringLiteral("createDate"), QStringLiteral("2025-05-12T16:00:00.000"));
    state.reports.append(JsonValue(std::move(kept)));
    demoFlowFormMoveStock(state, record);
    return {};
}

// The message a stored movement answers with.
QString demoFlowFormMessage(const QString& allocType) {
    if (allocType == u"RG")
        return QStringLiteral("采购入库成功");
    if (allocType == u"CGT")
        return QStringLiteral("采购退货成功");
    if (allocType == u"RW")
        return QStringLiteral("委外入库成功");
    if (allocType == u"CWT" || allocType == u"RST" || allocType == u"RWT")
        return QStringLiteral("退回成功");
    return QStringLiteral("出料成功");
}

}  // namespace

void installDemoFlowFormRoutes(FakeMesServer& server, DemoStockMove moveStock) {
    auto state = std::make_shared<DemoFlowFormState>();
    state->moveStock = std::move(moveStock);
    state->reports = JsonReader::parse(QString::fromUtf8(kDemoFlowFormReports)).toArray();
    for (const JsonValue& movement : demoAllocationMovements())
        state->reports.append(movement);
    const JsonValue rows = JsonReader::parse(QString::fromUtf8(kDemoFlowFormRows));
    for (const auto& [id, list] : rows.toObject())
        state->rows.insert(id, list.toArray());

    server.route(QStringLiteral("biz/allocation/r/list.ajax"), [state](const RecordedRequest& r) {
        const JsonObject search = r.json().isObject() ? r.json().toObject() : JsonObject();
        QMutexLocker lock(&state->mutex);
        const JsonArray matching = demoFlowFormMatching(state->reports, search);
        const qint64 begin = demoFlowFormInt(search, u"begin", 0);
        const qint64 size = demoFlowFormInt(search, u"pageSize", 20);
        JsonArray page;
        for (qint64 i = begin; i < matching.size() && i < begin + size; ++i)
            page.append(matching[i]);
        return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("dataList"), JsonValue(std::move(page))},
                                                    {QStringLiteral("begin"), begin},
                                                    {QStringLiteral("pageSize"), size},
                                                    {QStringLiteral("total"), qint64(matching.size())}}));
    });
    server.route(QStringLiteral("biz/allocation/r/sum.ajax"), [state](const RecordedRequest& r) {
        const JsonObject search = r.json().isObject() ? r.json().toObject() : JsonObject();
        QMutexLocker lock(&state->mutex);
        // The movement lists' totals come per unit; the feedback history's daily line as texts.
        if (r.queryValue(QStringLiteral("today")).isEmpty())
            return FakeReply::success(JsonValue(demoAllocationSums(demoFlowFormMatching(state->reports, search))));
        Decimal real;
        Decimal secondary;
        for (const JsonValue& report : demoFlowFormMatching(state->reports, search)) {
            real += demoFlowFormAmount(report.toObject(), u"realAmount");
            secondary += demoFlowFormAmount(report.toObject(), u"secRealAmount");
        }
        return FakeReply::success(
            JsonValue(JsonObject{{QStringLiteral("realAmountSum"), real.toString()},
                                 {QStringLiteral("secRealAmountSum"), secondary.toString()}}));
    });
    server.route(QStringLiteral("biz/allocation/d/cancel_list.do"), [state](const RecordedRequest& r) {
        const QString id = r.queryValue(QStringLiteral("listid"));
        QMutexLocker lock(&state->mutex);
        for (JsonValue& report : state->reports) {
            JsonObject o = report.toObject();
            if (demoFlowFormText(o, u"id") != id)
                continue;
            if (demoFlowFormText(o, u"sts") == u"R")
                return FakeReply::failure(QStringLiteral("该记录已撤销"));
            o.insert(QStringLiteral("sts"), QStringLiteral("R"));
            report = JsonValue(std::move(o));
            return FakeReply::success({}, QStringLiteral("撤销成功"));
        }
        return FakeReply::failure(QStringLiteral("记录不存在"));
    });
    // One movement, read again by the strict edit, and its strict update (the whole record).
    server.route(QStringLiteral("biz/allocation/r/load.ajax"), [state](const RecordedRequest& r) {
        const QString id = r.queryValue(QStringLiteral("id"));
        QMutexLocker lock(&state->mutex);
        for (const JsonValue& report : state->reports) {
            if (demoFlowFormText(report.toObject(), u"id") == id)
                return FakeReply::json(report);
        }
        return FakeReply::json(JsonValue(JsonObject{}), 299);
    });
    server.route(QStringLiteral("biz/allocation/w/update_strict.do"), [state](const RecordedRequest& r) {
        const JsonValue body = r.json();
        if (!body.isObject())
            return FakeReply::failure(QStringLiteral("记录不存在"));
        const QString id = demoFlowFormText(body.toObject(), u"id");
        QMutexLocker lock(&state->mutex);
        for (JsonValue& report : state->reports) {
            if (demoFlowFormText(report.toObject(), u"id") != id)
                continue;
            if (demoFlowFormText(report.toObject(), u"sts") != u"Y")
                return FakeReply::failure(QStringLiteral("该记录已撤销"));
            report = body;
            return FakeReply::success({}, QStringLiteral("保存成功"));
        }
        return FakeReply::failure(QStringLiteral("记录不存在"));
    });
    // A task's process steps; the demo's tasks follow their node's processes.
    server.route(QStringLiteral("biz/benches/r/load_schedules.ajax"),
                 [](const RecordedRequest&) { return FakeReply::json(JsonValue(JsonArray())); });
    // A production report: kept as a confirmed report of its node, with its process rows.
    server.route(QStringLiteral("biz/allocation/w/insert_rs.do"), [state](const RecordedRequest& r) {
        const JsonValue body = r.json();
        const JsonObject* record = body.asObject();
        const QString nodeId = record ? demoFlowFormText(*record, u"nodeId") : QString();
        const QString number = record ? demoFlowFormText(*record, u"number") : QString();
        if (nodeId.isEmpty() || !Decimal::tryParse(number))
            return FakeReply::failure(QStringLiteral("请填写合格数"));
        QMutexLocker lock(&state->mutex);
        ++state->serial;
        const QString id = QStringLiteral("al-rs-new-%1").arg(state->serial);
        JsonObject report = *record;
        report.insert(QStringLiteral("id"), id);
        report.insert(QStringLiteral("serialNumber"),
                      QStringLiteral("RS2505129%1").arg(state->serial, 2, 10, QLatin1Char('0')));
        report.insert(QStringLiteral("sts"), QStringLiteral("Y"));
        if (demoFlowFormText(report, u"realAmount").isEmpty())
            report.insert(QStringLiteral("realAmount"), number);
        report.insert(QStringLiteral("createDate"), QStringLiteral("2025-05-12T16:00:00.000"));
        const JsonValue* rows = record->find(u"feedbackList");
        state->rows.insert(id, rows && rows->isArray() ? rows->toArray() : JsonArray());
        state->reports.append(JsonValue(std::move(report)));
        demoFlowFormMoveStock(*state, *record);
        // The demo's batch headed for inspection: the reply names that node, which takes the
        // turned part as its one material, so the form offers the quick next task.
        if (demoFlowFormText(*record, u"batchId") == u"b-turn-0503" && nodeId == u"n-turn")
            return FakeReply::success(
                JsonReader::parse(QStringLiteral(
                    R"({"id":"n-check","type":"Check","name":"检验","unitId":"u-pcs","itemIds":["i-gearbox"],)"
                    R"("managedAreaId":"ma-ws2","nextPlanTime":"2025-05-20T17:00:00.000",)"
                    R"("childRelationList":[{"id":"n-turn","name":"车削","unitId":"u-pcs","number":"1","baseNum":"1"}]})")),
                QStringLiteral("报工成功"));
        return FakeReply::success(JsonValue(JsonObject{{QStringLiteral("id"), nodeId}}),
                                  QStringLiteral("报工成功"));
    });
    server.route(QStringLiteral("biz/process/r/select_by_alloc.ajax"), [state](const RecordedRequest& r) {
        QMutexLocker lock(&state->mutex);
        return FakeReply::json(JsonValue(state->rows.value(r.queryValue(QStringLiteral("allocId")))));
    });
    server.route(QStringLiteral("biz/process/w/update_by_allocation.do"), [state](const RecordedRequest& r) {
        const JsonValue body = r.json();
        const JsonObject* record = body.asObject();
        const QString id = record ? demoFlowFormText(*record, u"id") : QString();
        const JsonValue* list = record ? record->find(u"feedbackList") : nullptr;
        QMutexLocker lock(&state->mutex);
        bool known = false;
        for (const JsonValue& report : state->reports)
            known = known || demoFlowFormText(report.toObject(), u"id") == id;
        if (id.isEmpty() || !known || !list || !list->isArray())
            return FakeReply::failure(QStringLiteral("加工记录不存在"));
        state->rows.insert(id, list->toArray());
        return FakeReply::success({}, QStringLiteral("保存成功"));
    });
    // Purchase, outsourcing and stock-out movements; a batch of picked materials; scrap on return.
    auto single = [state](const RecordedRequest& r) {
        const JsonValue body = r.json();
        const JsonObject* record = body.asObject();
        if (!record)
            return FakeReply::failure(QStringLiteral("请求数据无效"));
        QMutexLocker lock(&state->mutex);
        const QString refusal = demoFlowFormKeepMovement(*state, *record);
        if (!refusal.isEmpty())
            return FakeReply::failure(refusal);
        return FakeReply::success(JsonValue(JsonObject{{QStringLiteral("id"), demoFlowFormText(*record, u"nodeId")}}),
                                  demoFlowFormMessage(demoFlowFormText(*record, u"allocType")));
    };
    server.route(QStringLiteral("biz/allocation/w/insert.do"), single);
    server.route(QStringLiteral("biz/allocation/bw/scrap.do"), single);
    server.route(QStringLiteral("biz/allocation/w/insert_batch.do"), [state](const RecordedRequest& r) {
        const JsonValue body = r.json();
        const JsonObject* request = body.asObject();
        const JsonValue* list = request ? request->find(u"allocationList") : nullptr;
        if (!list || !list->isArray())
            return FakeReply::failure(QStringLiteral("请求数据无效"));
        QMutexLocker lock(&state->mutex);
        QString type;
        for (const JsonValue& row : list->toArray()) {
            const JsonObject* line = row.asObject();
            if (!line || demoFlowFormText(*line, u"number").isEmpty())
                continue;
            type = demoFlowFormText(*line, u"allocType");
            const QString refusal = demoFlowFormKeepMovement(*state, *line);
            if (!refusal.isEmpty())
                return FakeReply::failure(refusal);
        }
        return FakeReply::success({}, type == u"RST" || type == u"RWT" ? QStringLiteral("退料成功")
                                                                         : QStringLiteral("领料成功"));
    });
}
