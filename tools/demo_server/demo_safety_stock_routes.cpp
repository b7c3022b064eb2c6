#include "demo_safety_stock_routes.h"

#include "demo_data_path.h"
#include "fake_mes_server.h"
#include "utils/decimal.h"
#include "utils/json_reader.h"

#include <QFile>
#include <QHash>
#include <mutex>

namespace {

struct DemoSafetyStockState {
    std::mutex mutex;
    QHash<QString, JsonObject> nodes;        // by node id
    QHash<QString, JsonArray> rounds;        // by node id, newest first
    QHash<QString, JsonObject> receipts;     // by request key
    QHash<QString, QString> units;           // unit id -> name
    QHash<QString, Decimal> factors;         // unit id -> factor to the base unit
    QHash<QString, QString> bases;           // unit id -> base unit id
    bool lostOnce = false;
    int sequence = 10;
};

JsonObject demoSafetyStockRead(const QString& file) {
    QFile f(demoDataPath(file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return JsonReader::parse(f.readAll()).toObject();
}

QString demoSafetyStockText(const JsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

void demoSafetyStockUnits(DemoSafetyStockState& state) {
    state.units = {{"u-pcs", "个"}, {"u-kg", "千克"}, {"u-box", "箱"}};
    state.factors = {{"u-pcs", Decimal(1)}, {"u-kg", Decimal(1)}, {"u-box", Decimal(12)}};
    state.bases = {{"u-pcs", "u-pcs"}, {"u-kg", "u-kg"}, {"u-box", "u-pcs"}};
}

// Long-term and temporary amounts decide the effective one.
void demoSafetyStockEffective(JsonObject& node) {
    Decimal effective = Decimal::tryParse(demoSafetyStockText(node.value(u"longTermAmount"))).value_or(Decimal(0));
    const JsonValue& round = node.value(u"activeRound");
    if (round.isObject()) {
        const Decimal amount = Decimal::tryParse(demoSafetyStockText(round[u"amount"])).value_or(Decimal(0));
        if (amount > effective)
            effective = amount;
    }
    node.insert(QStringLiteral("effectiveAmount"), effective.toString());
}

void demoSafetyStockLoad(DemoSafetyStockState& state, const QString& recordsFile, const QString& stockFile) {
    demoSafetyStockUnits(state);
    const JsonObject stock = demoSafetyStockRead(stockFile);
    for (const JsonValue& s : stock.value(u"stocks").toArray()) {
        const QString id = demoSafetyStockText(s[u"id"]);
        const QString unit = demoSafetyStockText(s[u"unitId"]);
        const QString base = state.bases.value(unit, unit);
        JsonObject node;
        node.insert(QStringLiteral("nodeId"), id);
        node.insert(QStringLiteral("name"), s[u"name"]);
        node.insert(QStringLiteral("type"), s[u"type"]);
        node.insert(QStringLiteral("unitId"), unit);
        node.insert(QStringLiteral("unitName"), state.units.value(unit));
        node.insert(QStringLiteral("baseUnitId"), base);
        node.insert(QStringLiteral("baseUnitName"), state.units.value(base));
        node.insert(QStringLiteral("longTermAmount"), QStringLiteral("0"));
        node.insert(QStringLiteral("revision"), JsonValue(1));
        node.insert(QStringLiteral("participating"), true);
        node.insert(QStringLiteral("participation"), QStringLiteral("PARTICIPATING"));
        node.insert(QStringLiteral("pendingExpiry"), false);
        demoSafetyStockEffective(node);
        state.nodes.insert(id, node);
    }
    const JsonObject records = demoSafetyStockRead(recordsFile);
    for (const JsonValue& n : records.value(u"safetyStock").toArray())
        state.nodes.insert(demoSafetyStockText(n[u"nodeId"]), n.toObject());
    for (const JsonValue& r : records.value(u"safetyStockRounds").toArray()) {
        const QString nodeId = demoSafetyStockText(r[u"nodeId"]);
        JsonObject round = r.toObject();
        if (!round.contains(u"baseUnitName"))
            round.insert(QStringLiteral("baseUnitName"), state.nodes.value(nodeId).value(u"baseUnitName"));
        state.rounds[nodeId].append(JsonValue(round));
    }
}

FakeReply demoSafetyStockRefused(const QString& message) {
    return FakeReply::businessError(message).withHeader("X-MES-Write-Outcome", "not_written");
}

// Applies one row of a write to its node; an empty text when it was applied.
QString demoSafetyStockApply(DemoSafetyStockState& state, const JsonValue& row, const QString& nodeId, bool end) {
    if (!state.nodes.contains(nodeId))
        return QStringLiteral("节点不存在");
    JsonObject& node = state.nodes[nodeId];
    if (row[u"expectedRevision"] != node.value(u"revision"))
        return QStringLiteral("安全库存已被修改，请重新读取后再保存");
    const QString stamp = QStringLiteral("2026-12-17 09:%1:00").arg(state.sequence % 60, 2, 10, QLatin1Char('0'));
    if (end) {
        JsonValue round = node.value(u"activeRound");
        if (!round.isObject() || round[u"id"] != row[u"roundId"])
            return QStringLiteral("当前没有该临时目标");
        JsonObject ended = round.toObject();
        ended.insert(QStringLiteral("state"), QStringLiteral("ENDED"));
        ended.insert(QStringLiteral("endReason"), QStringLiteral("MANUAL"));
        ended.insert(QStringLiteral("endedAt"), stamp);
        JsonArray& list = state.rounds[nodeId];
        for (JsonValue& r : list) {
            if (r[u"id"] == ended.value(u"id"))
                r = JsonValue(ended);
        }
        node.remove(u"activeRound");
    } else {
        const QString unit = demoSafetyStockText(row[u"unitId"]);
        const auto number = Decimal::tryParse(demoSafetyStockText(row[u"number"]));
        if (!number || !state.factors.contains(unit))
            return QStringLiteral("数量或单位无效");
        const QString base = state.bases.value(unit);
        if (base != demoSafetyStockText(node.value(u"baseUnitId")))
            return QStringLiteral("单位基础量纲不一致");
        const Decimal amount = *number * state.factors.value(unit);
        if (row[u"settingKind"] == JsonValue("TEMPORARY")) {
            JsonObject round;
            const QString id = demoSafetyStockText(row[u"roundId"]).isEmpty()
                                   ? QStringLiteral("sr-%1").arg(++state.sequence)
                                   : demoSafetyStockText(row[u"roundId"]);
            round.insert(QStringLiteral("id"), id);
            round.insert(QStringLiteral("nodeId"), nodeId);
            round.insert(QStringLiteral("number"), number->toString());
            round.insert(QStringLiteral("unitId"), unit);
            round.insert(QStringLiteral("amount"), amount.toString());
            round.insert(QStringLiteral("baseUnitName"), node.value(u"baseUnitName"));
            round.insert(QStringLiteral("mode"), row[u"mode"]);
            for (const char* key : {"expectedDate", "deadline", "memo"}) {
                const JsonValue& v = row[QLatin1StringView(key)];
                if (v.isString())
                    round.insert(QString::fromLatin1(key), v);
            }
            round.insert(QStringLiteral("state"), QStringLiteral("ACTIVE"));
            node.insert(QStringLiteral("activeRound"), JsonValue(round));
            JsonArray& list = state.rounds[nodeId];
            JsonArray updated{JsonValue(round)};
            for (const JsonValue& r : list) {
                if (r[u"id"] != JsonValue(id))
                    updated.append(r);
            }
            list = updated;
        } else {
            JsonObject setting;
            setting.insert(QStringLiteral("nodeId"), nodeId);
            setting.insert(QStringLiteral("number"), number->toString());
            setting.insert(QStringLiteral("unitId"), unit);
            setting.insert(QStringLiteral("amount"), amount.toString());
            node.insert(QStringLiteral("setting"), JsonValue(setting));
            node.insert(QStringLiteral("longTermAmount"), amount.toString());
        }
    }
    node.insert(QStringLiteral("revision"), JsonValue(node.value(u"revision").toNumber().toInt() + 1));
    demoSafetyStockEffective(node);
    return {};
}

}  // namespace

void installDemoSafetyStockRoutes(FakeMesServer& server, const QString& recordsFile, const QString& stockFile) {
    auto state = std::make_shared<DemoSafetyStockState>();
    demoSafetyStockLoad(*state, recordsFile, stockFile);

    server.route(QStringLiteral("qum/safety_stock/r/load.ajax"), [state](const RecordedRequest& r) {
        const std::lock_guard lock(state->mutex);
        const QString id = r.queryValue(QStringLiteral("nodeId"));
        if (!state->nodes.contains(id))
            return FakeReply::failure(QStringLiteral("安全库存不存在"));
        JsonObject node = state->nodes.value(id);
        node.insert(QStringLiteral("success"), true);
        return FakeReply::json(JsonValue(node));
    });
    server.route(QStringLiteral("qum/safety_stock/r/list.ajax"), [state](const RecordedRequest& r) {
        const std::lock_guard lock(state->mutex);
        const JsonValue body = r.json();
        const JsonArray all = state->rounds.value(demoSafetyStockText(body[u"simple#nodeId"]));
        const qint64 begin = body[u"begin"].isNumber() ? body[u"begin"].toNumber().toInt() : 0;
        JsonArray page;
        for (qint64 i = begin; i < all.size() && page.size() < 20; ++i)
            page.append(all.at(i));
        return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("success"), true},
                                                    {QStringLiteral("total"), JsonValue(qint64(all.size()))},
                                                    {QStringLiteral("dataList"), JsonValue(page)}}));
    });
    server.route(QStringLiteral("qum/safety_stock/r/load_by_request.ajax"), [state](const RecordedRequest& r) {
        const std::lock_guard lock(state->mutex);
        const QString key = r.queryValue(QStringLiteral("requestKey"));
        if (!state->receipts.contains(key))
            return FakeReply::json(
                JsonValue(JsonObject{{QStringLiteral("success"), true}, {QStringLiteral("status"), "not_found"}}));
        return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("success"), true},
                                                    {QStringLiteral("status"), "found"},
                                                    {QStringLiteral("writeOutcome"), "committed"},
                                                    {QStringLiteral("value"), JsonValue(state->receipts.value(key))}}));
    });
    const auto write = [&server, state](const QString& action, bool batch, bool end) {
        server.route(QStringLiteral("qum/safety_stock/w/") + action + QStringLiteral(".do"),
                     [state, batch, end](const RecordedRequest& r) {
                         const std::lock_guard lock(state->mutex);
                         const JsonValue body = r.json();
                         const QString key = demoSafetyStockText(body[u"requestKey"]);
                         if (key.isEmpty())
                             return demoSafetyStockRefused(QStringLiteral("缺少请求标识"));
                         if (state->receipts.contains(key))  // a resent request answers what it stored
                             return FakeReply::success(JsonValue(state->receipts.value(key)));
                         QList<std::pair<JsonValue, QString>> rows;
                         if (batch) {
                             for (const JsonValue& row : body[u"rows"].toArray()) {
                                 JsonObject full = row.toObject();
                                 full.insert(QStringLiteral("settingKind"), body[u"settingKind"]);
                                 rows.append({JsonValue(full), demoSafetyStockText(row[u"expectedRealRootId"])});
                             }
                         } else {
                             rows.append({body, demoSafetyStockText(body[u"nodeId"])});
                         }
                         // All rows or none.
                         const QHash<QString, JsonObject> before = state->nodes;
                         const QHash<QString, JsonArray> roundsBefore = state->rounds;
                         JsonArray written;
                         for (int i = 0; i < rows.size(); ++i) {
                             const QString problem = demoSafetyStockApply(*state, rows[i].first, rows[i].second, end);
                             if (!problem.isEmpty()) {
                                 state->nodes = before;
                                 state->rounds = roundsBefore;
                                 return demoSafetyStockRefused(
                                     batch ? QStringLiteral("第 %1 行：").arg(i + 1) + problem : problem);
                             }
                             written.append(JsonValue(state->nodes.value(rows[i].second)));
                         }
                         JsonObject receipt{{QStringLiteral("requestKey"), key},
                                            {QStringLiteral("rows"), JsonValue(written)}};
                         state->receipts.insert(key, receipt);
                         if (!batch && !end && rows.first().second == QStringLiteral("n-check") && !state->lostOnce) {
                             state->lostOnce = true;
                             return FakeReply::text(502, "upstream reply lost");
                         }
                         return FakeReply::success(JsonValue(receipt));
                     });
    };
    write(QStringLiteral("save"), false, false);
    write(QStringLiteral("save_products"), true, false);
    write(QStringLiteral("end"), false, true);
}
