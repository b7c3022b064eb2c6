#include "demo_business_list_routes.h"

#include "demo_data_path.h"
#include "fake_mes_server.h"
#include "utils/decimal.h"
#include "utils/json_reader.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace {

QString demoListText(const JsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isNumber())
        return value.toNumber().text();
    return {};
}

JsonValue demoListBody(const RecordedRequest& r) {
    if (r.body.isEmpty())
        return {};
    try {
        return r.json();
    } catch (const std::exception&) {
        return {};
    }
}

// A parameter from the query, else from a JSON body.
QString demoListParam(const RecordedRequest& r, const QString& key) {
    const QString query = r.queryValue(key);
    if (!query.isEmpty())
        return query;
    return demoListText(demoListBody(r)[key]);
}

Decimal demoListDecimal(const JsonValue& value) {
    const QString text = demoListText(value);
    if (text.isEmpty())
        return Decimal();
    try {
        return Decimal::parse(text);
    } catch (const std::exception&) {
        return Decimal();
    }
}

// The bare paging record of the rows the request's page covers.
JsonValue demoListPage(const RecordedRequest& r, const JsonArray& rows) {
    qsizetype pageSize = demoListParam(r, QStringLiteral("pageSize")).toLongLong();
    if (pageSize <= 0)
        pageSize = 20;
    qsizetype begin = demoListParam(r, QStringLiteral("begin")).toLongLong();
    const qsizetype current = std::max<qsizetype>(1, demoListParam(r, QStringLiteral("currentPage")).toLongLong());
    if (begin <= 0)
        begin = (current - 1) * pageSize;
    JsonArray page;
    for (qsizetype i = begin; i < std::min(rows.size(), begin + pageSize); ++i)
        page.append(rows.at(i));
    return JsonValue(JsonObject{{QStringLiteral("dataList"), JsonValue(std::move(page))},
                                {QStringLiteral("total"), JsonValue(qint64(rows.size()))}});
}

// A "simple#key" or "like#key#3" condition of the request holds for the row.
bool demoListMatches(const RecordedRequest& r, const JsonValue& row, const QStringList& simple,
                     const QStringList& like) {
    for (const QString& key : simple) {
        const QString wanted = demoListParam(r, QStringLiteral("simple#") + key);
        if (!wanted.isEmpty() && demoListText(row[key]) != wanted)
            return false;
    }
    for (const QString& key : like) {
        const QString wanted = demoListParam(r, QStringLiteral("like#") + key + QStringLiteral("#3"));
        if (!wanted.isEmpty() && !demoListText(row[key]).contains(wanted))
            return false;
    }
    return true;
}

JsonValue demoListSums(const QList<JsonObject>& rows, const QList<std::pair<QString, std::function<Decimal(const JsonObject&)>>>& sums) {
    JsonObject out;
    for (const auto& [key, value] : sums) {
        Decimal total;
        for (const JsonObject& row : rows)
            total = total + value(row);
        // One total without a unit, as the list's totals bar reads it per unit.
        out.insert(key, JsonValue(JsonArray{JsonValue(JsonObject{{"amountSum", JsonValue(total.toString())}})}));
    }
    return JsonValue(std::move(out));
}

class DemoBusinessLists {
public:
    DemoBusinessLists() {
        QFile file(demoDataPath(QStringLiteral(TARNO_DEMO_BUSINESS_DATA)));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("demo business data missing");
        const JsonObject data = JsonReader::parse(file.readAll()).toObject();
        for (const JsonValue& order : data.value(u"orders").toArray())
            _orders.append(order.toObject());
        // A draft and a revoked order besides the data set's two.
        JsonObject draft = _orders.value(0);
        draft.insert(QStringLiteral("id"), JsonValue(QStringLiteral("o-draft")));
        draft.insert(QStringLiteral("code"), JsonValue(QStringLiteral("DD250601")));
        draft.insert(QStringLiteral("sts"), JsonValue(QStringLiteral("U")));
        draft.insert(QStringLiteral("actualAmount"), JsonValue(QStringLiteral("0")));
        draft.insert(QStringLiteral("finishDate"), JsonValue());
        _orders.append(draft);
        for (const JsonValue& stock : data.value(u"stocks").toArray())
            _stocks.append(stock.toObject());
        seedProcessRecords();
    }

    // ---- orders
    FakeReply orderList(const RecordedRequest& r) {
        std::lock_guard lock(_mutex);
        JsonArray rows;
        for (const JsonObject& order : filteredOrders(r))
            rows.append(JsonValue(order));
        return FakeReply::json(demoListPage(r, rows));
    }
    FakeReply orderSum(const RecordedRequest& r) {
        std::lock_guard lock(_mutex);
        const auto amount = [](const char* key) {
            return [k = QString::fromLatin1(key)](const JsonObject& o) { return demoListDecimal(o.value(k)); };
        };
        return FakeReply::success(demoListSums(
            filteredOrders(r), {{QStringLiteral("realAmountSum"), amount("realAmount")},
                                {QStringLiteral("actualAmountSum"), amount("actualAmount")},
                                {QStringLiteral("watingAmountSum"),
                                 [](const JsonObject& o) {
                                     const Decimal left = demoListDecimal(o.value(u"realAmount")) -
                                                          demoListDecimal(o.value(u"actualAmount"));
                                     return left > Decimal() ? left : Decimal();
                                 }},
                                {QStringLiteral("returnAmountSum"), amount("returnAmount")},
                                {QStringLiteral("totalPriceSum"), amount("totalPrice")}}));
    }
    // A status change of the order `listid`, allowed from the given statuses.
    FakeReply orderStatus(const RecordedRequest& r, const QStringList& from, const QString& to) {
        std::lock_guard lock(_mutex);
        const QString id = demoListParam(r, QStringLiteral("listid"));
        for (qsizetype i = 0; i < _orders.size(); ++i) {
            if (demoListText(_orders[i].value(u"id")) != id)
                continue;
            if (!from.contains(demoListText(_orders[i].value(u"sts"))))
                return FakeReply::failure(QStringLiteral("订单状态不允许该操作"));
            if (to.isEmpty())
                _orders.removeAt(i);
            else
                _orders[i].insert(QStringLiteral("sts"), JsonValue(to));
            return FakeReply::success(JsonValue(), QStringLiteral("操作成功"));
        }
        return FakeReply::failure(QStringLiteral("订单不存在"));
    }
    FakeReply orderLoad(const RecordedRequest& r) {
        std::lock_guard lock(_mutex);
        const QString id = demoListParam(r, QStringLiteral("id"));
        for (const JsonObject& order : _orders) {
            if (demoListText(order.value(u"id")) == id)
                return FakeReply::json(JsonValue(order));
        }
        return FakeReply::businessError(QStringLiteral("订单不存在"));
    }
    // Stores new orders (one, or the body's "orderList" under its header) with the status.
    FakeReply orderAdd(const RecordedRequest& r, const QString& sts) {
        std::lock_guard lock(_mutex);
        const JsonValue body = demoListBody(r);
        QList<JsonObject> added;
        if (body[u"orderList"].isArray()) {
            for (const JsonValue& line : body[u"orderList"].toArray()) {
                JsonObject order = line.toObject();
                for (const char* key : {"customerId", "publishDate", "code"}) {
                    const QString k = QString::fromLatin1(key);
                    if (!body[k].isNull())
                        order.insert(k, body[k]);
                }
                added << order;
            }
        } else if (body.isObject()) {
            added << body.toObject();
        }
        for (JsonObject& order : added) {
            order.insert(QStringLiteral("id"), JsonValue(QStringLiteral("o-new-%1").arg(++_sequence)));
            order.insert(QStringLiteral("tenantId"), JsonValue(qint64(101)));
            order.insert(QStringLiteral("sts"), JsonValue(sts));
            if (demoListText(order.value(u"code")).isEmpty())
                order.insert(QStringLiteral("code"), JsonValue(QStringLiteral("DD26%1").arg(_sequence, 4, 10, QLatin1Char('0'))));
            if (order.value(u"realAmount").isNull())
                order.insert(QStringLiteral("realAmount"), order.value(u"number"));
            order.insert(QStringLiteral("actualAmount"), JsonValue(QStringLiteral("0")));
            order.insert(QStringLiteral("returnAmount"), JsonValue(QStringLiteral("0")));
            _orders.append(order);
        }
        return FakeReply::success(JsonValue(), QStringLiteral("保存成功"));
    }
    FakeReply orderUpdate(const RecordedRequest& r) {
        std::lock_guard lock(_mutex);
        const JsonObject given = demoListBody(r)[u"orderVo"].isObject() ? demoListBody(r)[u"orderVo"].toObject()
                                                                        : demoListBody(r).toObject();
        const QString id = demoListText(given.value(u"id"));
        for (JsonObject& order : _orders) {
            if (demoListText(order.value(u"id")) != id)
                continue;
            for (const auto& [key, value] : given)
                order.insert(key, value);
            if (!given.value(u"number").isNull())
                order.insert(QStringLiteral("realAmount"), given.value(u"number"));
            return FakeReply::success(JsonValue(order), QStringLiteral("保存成功"));
        }
        return FakeReply::failure(QStringLiteral("订单不存在"));
    }
    // ---- stock balances
    FakeReply stockList(const RecordedRequest& r) {
        std::lock_guard lock(_mutex);
        JsonArray rows;
        for (const JsonObject& stock : filteredStocks(r))
            rows.append(JsonValue(stock));
        return FakeReply::json(demoListPage(r, rows));
    }
    FakeReply stockSum(const RecordedRequest& r) {
        std::lock_guard lock(_mutex);
        const auto amount = [](const char* key) {
            return [k = QString::fromLatin1(key)](const JsonObject& o) { return demoListDecimal(o.value(k)); };
        };
        return FakeReply::success(demoListSums(
            filteredStocks(r),
            {{QStringLiteral("stockAmountSum"), amount("stockAmount")},
             {QStringLiteral("distributedAmountSum"),
              [](const JsonObject& o) {
                  return demoListDecimal(o.value(u"availableStockAmount")) - demoListDecimal(o.value(u"stockAmount"));
              }},
             {QStringLiteral("badAmountSum"), amount("badAmount")},
             {QStringLiteral("lackedAmountSum"), [](const JsonObject& o) {
                  const Decimal lacked = demoListDecimal(o.value(u"needAmount")) + demoListDecimal(o.value(u"safeAmount")) -
                                         demoListDecimal(o.value(u"availableStockAmount"));
                  return lacked > Decimal() ? lacked : Decimal();
              }}}));
    }

    // ---- processing records
    FakeReply processList(const RecordedRequest& r) {
        std::lock_guard lock(_mutex);
        const QList<JsonObject> rows = filteredProcess(r);
        const QStringList fields = groupFields(r);
        JsonArray out;
        if (fields.isEmpty()) {
            for (const JsonObject& row : rows)
                out.append(JsonValue(row));
        } else {
            // One summed row per combination of the fields; summed rows carry no id.
            QList<QString> keys;
            QHash<QString, JsonObject> sums;
            for (const JsonObject& row : rows) {
                QStringList parts;
                for (const QString& f : fields)
                    parts << demoListText(row.value(processKey(f)));
                const QString key = parts.join(QLatin1Char('|'));
                if (!sums.contains(key)) {
                    JsonObject sum;
                    for (const QString& f : fields) {
                        sum.insert(processKey(f), row.value(processKey(f)));
                        if (f == u"stock_name")
                            sum.insert(QStringLiteral("stockVo"), row.value(u"stockVo"));
                    }
                    sum.insert(QStringLiteral("unitId"), row.value(u"unitId"));
                    sum.insert(QStringLiteral("months"), row.value(u"months"));
                    keys << key;
                    sums.insert(key, sum);
                }
                JsonObject& sum = sums[key];
                for (const char* amount : {"realAmount", "priceAmount"}) {
                    const QString k = QString::fromLatin1(amount);
                    sum.insert(k, JsonValue((demoListDecimal(sum.value(k)) + demoListDecimal(row.value(k))).toString()));
                }
                if (fields.contains(u"belong_item_id") && fields.contains(u"process_name") && fields.contains(u"type"))
                    sum.insert(QStringLiteral("singlePrice"), row.value(u"singlePrice"));
            }
            for (const QString& key : keys)
                out.append(JsonValue(sums.value(key)));
        }
        return FakeReply::json(demoListPage(r, out));
    }
    FakeReply processSum(const RecordedRequest& r) {
        std::lock_guard lock(_mutex);
        return FakeReply::success(demoListSums(
            filteredProcess(r),
            {{QStringLiteral("realAmountSum"), [](const JsonObject& o) { return demoListDecimal(o.value(u"realAmount")); }},
             {QStringLiteral("priceAmountSum"),
              [](const JsonObject& o) { return demoListDecimal(o.value(u"priceAmount")); }}}));
    }
    // A status change of the records in `listid` (each repeated key one id).
    FakeReply processStatus(const RecordedRequest& r, const QString& from, const QString& to) {
        std::lock_guard lock(_mutex);
        QStringList ids;
        for (const auto& [key, value] : r.query) {
            if (key == u"listid")
                ids << value;
        }
        if (ids.isEmpty())
            ids = demoListParam(r, QStringLiteral("listid")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        int changed = 0;
        for (JsonObject& row : _process) {
            if (ids.contains(demoListText(row.value(u"id"))) && demoListText(row.value(u"sts")) == from) {
                row.insert(QStringLiteral("sts"), JsonValue(to));
                ++changed;
            }
        }
        return changed ? FakeReply::success(JsonValue(), QStringLiteral("操作成功"))
                       : FakeReply::failure(QStringLiteral("记录状态不允许该操作"));
    }
    // Settles or reprices every open record the posted conditions select.
    FakeReply processByCondition(const RecordedRequest& r, bool settle) {
        std::lock_guard lock(_mutex);
        const QList<JsonObject> selected = filteredProcess(r);
        QStringList ids;
        for (const JsonObject& row : selected)
            ids << demoListText(row.value(u"id"));
        for (JsonObject& row : _process) {
            if (!ids.contains(demoListText(row.value(u"id"))) || demoListText(row.value(u"sts")) != u"W")
                continue;
            if (settle)
                row.insert(QStringLiteral("sts"), JsonValue(QStringLiteral("Y")));
            else
                row.insert(QStringLiteral("priceAmount"),
                           JsonValue((demoListDecimal(row.value(u"singlePrice")) * demoListDecimal(row.value(u"realAmount")))
                                         .toString()));
        }
        return FakeReply::success(JsonValue(), QStringLiteral("操作成功"));
    }
    FakeReply processLoad(const RecordedRequest& r) {
        std::lock_guard lock(_mutex);
        const QString id = demoListParam(r, QStringLiteral("feedbackId"));
        for (const JsonObject& row : _process) {
            if (demoListText(row.value(u"id")) == id)
                return FakeReply::json(JsonValue(row));
        }
        return FakeReply::businessError(QStringLiteral("记录不存在"));
    }
    FakeReply processUpdate(const RecordedRequest& r) {
        std::lock_guard lock(_mutex);
        const JsonObject given = demoListBody(r).toObject();
        for (JsonObject& row : _process) {
            if (demoListText(row.value(u"id")) != demoListText(given.value(u"id")))
                continue;
            for (const char* key : {"employeId", "duration", "memo", "overridePrice", "singlePrice"}) {
                const QString k = QString::fromLatin1(key);
                if (given.contains(k))
                    row.insert(k, given.value(k));
            }
            row.insert(QStringLiteral("priceAmount"),
                       JsonValue((demoListDecimal(row.value(u"singlePrice")) * demoListDecimal(row.value(u"realAmount")))
                                     .toString()));
            return FakeReply::success(JsonValue(row), QStringLiteral("保存成功"));
        }
        return FakeReply::failure(QStringLiteral("记录不存在"));
    }
    FakeReply nodePriceLoad(const RecordedRequest& r) {
        std::lock_guard lock(_mutex);
        const QString key = demoListParam(r, QStringLiteral("nodeId")) + QLatin1Char('/') +
                            demoListParam(r, QStringLiteral("baseProcessId"));
        return FakeReply::json(JsonValue(_prices.value(key, JsonObject{{QStringLiteral("wagesWay"), JsonValue(QStringLiteral("J"))},
                                                                          {QStringLiteral("unitPrice"), JsonValue(QStringLiteral("1.5"))}})));
    }
    FakeReply nodePriceSave(const RecordedRequest& r) {
        std::lock_guard lock(_mutex);
        JsonObject given = demoListBody(r).toObject();
        const QString key = demoListText(given.value(u"nodeId")) + QLatin1Char('/') + demoListText(given.value(u"baseProcessId"));
        _prices.insert(key, given);
        return FakeReply::success(JsonValue(), QStringLiteral("保存成功"));
    }

private:
    QList<JsonObject> filteredOrders(const RecordedRequest& r) const {
        QList<JsonObject> out;
        const bool shippable = demoListParam(r, QStringLiteral("showStockEnabled")) == u"Y";
        const QString name = demoListParam(r, QStringLiteral("itemId#itemName"));
        for (const JsonObject& order : _orders) {
            const JsonValue row(order);
            if (!demoListMatches(r, row, {QStringLiteral("itemId"), QStringLiteral("customerId"), QStringLiteral("sts")},
                                 {QStringLiteral("code")}))
                continue;
            if (!name.isEmpty() && !demoListText(order.value(u"itemId")).contains(name))
                continue;
            const QString sts = demoListText(order.value(u"sts"));
            if (shippable && !((sts == u"Y" || sts == u"B") &&
                               demoListDecimal(order.value(u"realAmount")) > demoListDecimal(order.value(u"actualAmount"))))
                continue;
            out << order;
        }
        return out;
    }
    QList<JsonObject> filteredStocks(const RecordedRequest& r) const {
        QList<JsonObject> out;
        const QString stockType = demoListParam(r, QStringLiteral("keyStockType"));
        const QString badAbove = demoListParam(r, QStringLiteral("simple#badAmount#GT"));
        for (const JsonObject& stock : _stocks) {
            const QString type = demoListText(stock.value(u"type"));
            if (stockType == u"FG" && type != u"Check" && type != u"Assemble")
                continue;
            if (stockType == u"SFG" && type != u"Assemble" && type != u"Production" && type != u"Cutting")
                continue;
            if (stockType == u"RM" && type != u"Purchase")
                continue;
            if (!badAbove.isEmpty() && !(demoListDecimal(stock.value(u"badAmount")) > demoListDecimal(JsonValue(badAbove))))
                continue;
            if (!demoListMatches(r, JsonValue(stock), {QStringLiteral("type"), QStringLiteral("managedAreaId")},
                                 {QStringLiteral("name")}))
                continue;
            out << stock;
        }
        return out;
    }
    QList<JsonObject> filteredProcess(const RecordedRequest& r) const {
        QList<JsonObject> out;
        for (const JsonObject& row : _process) {
            if (!demoListMatches(r, JsonValue(row),
                                 {QStringLiteral("nodeId"), QStringLiteral("employeId"), QStringLiteral("type"),
                                  QStringLiteral("sts"), QStringLiteral("batchId"), QStringLiteral("taskId")},
                                 {QStringLiteral("processName"), QStringLiteral("batchCode")}))
                continue;
            const QString item = demoListParam(r, QStringLiteral("simple#itemId"));
            if (!item.isEmpty() && demoListText(row.value(u"belongItemId")) != item)
                continue;
            out << row;
        }
        return out;
    }
    static QStringList groupFields(const RecordedRequest& r) {
        QStringList fields;
        const JsonValue value = demoListBody(r)[u"groupFields"];
        if (value.isArray()) {
            for (const JsonValue& f : value.toArray())
                fields << (f.isObject() ? demoListText(f[u"field"]) : demoListText(f));
        } else if (value.isString()) {
            fields = value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        }
        return fields;
    }
    // The record key a summary field groups by.
    static QString processKey(const QString& field) {
        const std::pair<const char*, const char*> keys[] = {
            {"belong_item_id", "belongItemId"}, {"stock_name", "nodeId"},   {"process_name", "processName"},
            {"managed_area_id", "managedAreaId"}, {"employe_id", "employeId"}, {"type", "type"},
            {"batch_id", "batchCode"},           {"sts", "sts"}};
        for (const auto& [from, to] : keys) {
            if (field == QLatin1String(from))
                return QString::fromLatin1(to);
        }
        return field;
    }
    void seedProcessRecords() {
        struct Seed {
            const char* node;
            const char* process;
            const char* employe;
            const char* amount;
            const char* price;
            int type;
            const char* sts;
            const char* date;
        };
        const Seed seeds[] = {
            {"n-cut", "下料", "T1xEm01", "120", "0.8", 0, "W", "2025-05-06"},
            {"n-turn", "粗车", "T1xEm01", "80", "2.5", 0, "W", "2025-05-07"},
            {"n-turn", "粗车", "T1xEm02", "60", "2.5", 0, "Y", "2025-05-07"},
            {"n-turn", "精车", "T1xEm02", "4", "2.5", 1, "W", "2025-05-08"},
            {"n-asm", "总装", "T1xEm01", "40", "12", 0, "W", "2025-05-09"},
            {"n-fl-mill", "铣面", "T1xEm02", "30", "3.2", 0, "R", "2025-05-09"},
        };
        int n = 0;
        for (const Seed& s : seeds) {
            JsonObject stock;
            for (const JsonObject& node : _stocks) {
                if (demoListText(node.value(u"id")) == QString::fromLatin1(s.node))
                    stock = node;
            }
            const Decimal amount = Decimal::parse(QString::fromLatin1(s.amount));
            const Decimal price = Decimal::parse(QString::fromLatin1(s.price));
            const QString date = QString::fromLatin1(s.date);
            JsonObject row{{QStringLiteral("id"), JsonValue(QStringLiteral("pf-%1").arg(++n))},
                           {QStringLiteral("allocationId"), JsonValue(QStringLiteral("al-%1").arg(n))},
                           {QStringLiteral("belongItemId"), stock.value(u"itemId")},
                           {QStringLiteral("nodeId"), stock.value(u"id")},
                           {QStringLiteral("sourceNodeId"), stock.value(u"sourceNodeId")},
                           {QStringLiteral("baseProcessId"), JsonValue(QStringLiteral("bp-%1").arg(n))},
                           {QStringLiteral("processName"), JsonValue(QString::fromUtf8(s.process))},
                           {QStringLiteral("stockVo"),
                            JsonValue(JsonObject{{QStringLiteral("id"), stock.value(u"id")},
                                                 {QStringLiteral("type"), stock.value(u"type")},
                                                 {QStringLiteral("name"), stock.value(u"name")},
                                                 {QStringLiteral("partName"), stock.value(u"partName")}})},
                           {QStringLiteral("managedAreaId"), stock.value(u"managedAreaId")},
                           {QStringLiteral("employeId"), JsonValue(QString::fromLatin1(s.employe))},
                           {QStringLiteral("number"), JsonValue(amount.toString())},
                           {QStringLiteral("realAmount"), JsonValue(amount.toString())},
                           {QStringLiteral("unitId"), stock.value(u"unitId")},
                           {QStringLiteral("duration"), JsonValue(QStringLiteral("2.5"))},
                           {QStringLiteral("singlePrice"), JsonValue(price.toString())},
                           {QStringLiteral("priceAmount"), JsonValue((amount * price).toString())},
                           {QStringLiteral("overridePrice"), JsonValue(n == 2)},
                           {QStringLiteral("sts"), JsonValue(QString::fromLatin1(s.sts))},
                           {QStringLiteral("type"), JsonValue(qint64(s.type))},
                           {QStringLiteral("isRepair"), JsonValue(false)},
                           {QStringLiteral("batchCode"), JsonValue(QStringLiteral("PC2505%1").arg(n, 2, 10, QLatin1Char('0')))},
                           {QStringLiteral("months"), JsonValue(date.left(7))},
                           {QStringLiteral("filledDate"), JsonValue(date)},
                           {QStringLiteral("createUserId"), JsonValue(QStringLiteral("u-demo-0001"))},
                           {QStringLiteral("createDateTime"), JsonValue(date + QStringLiteral(" 17:30:00"))}};
            _process.append(row);
        }
    }

    mutable std::mutex _mutex;
    QList<JsonObject> _orders;
    QList<JsonObject> _stocks;
    QList<JsonObject> _process;
    QHash<QString, JsonObject> _prices;
    int _sequence = 0;
};

}  // namespace

void installDemoBusinessListRoutes(FakeMesServer& server) {
    auto lists = std::make_shared<DemoBusinessLists>();
    const auto on = [&server, lists](const QString& path, FakeReply (DemoBusinessLists::*handler)(const RecordedRequest&)) {
        server.route(path, [lists, handler](const RecordedRequest& r) { return ((*lists).*handler)(r); });
    };
    on(QStringLiteral("biz/order/r/list.ajax"), &DemoBusinessLists::orderList);
    on(QStringLiteral("biz/order/r/sum.ajax"), &DemoBusinessLists::orderSum);
    on(QStringLiteral("biz/order/r/load.ajax"), &DemoBusinessLists::orderLoad);
    on(QStringLiteral("biz/order/hw/update_strict.do"), &DemoBusinessLists::orderUpdate);
    struct Status {
        const char* path;
        QStringList from;
        const char* to;
    };
    for (const Status& s : {Status{"biz/order/c/confirm_list.do", {"U"}, "Y"},
                            Status{"biz/order/f/finish_list.do", {"Y", "B"}, "E"},
                            Status{"biz/order/f/cancel_finish_list.do", {"E"}, "Y"},
                            Status{"biz/order/w/delete_list.do", {"U"}, ""},
                            Status{"biz/order/d/cancel_list.do", {"Y", "B", "E"}, "R"}}) {
        server.route(QString::fromLatin1(s.path), [lists, from = s.from, to = QString::fromLatin1(s.to)](
                                                      const RecordedRequest& r) { return lists->orderStatus(r, from, to); });
    }
    for (const auto& [path, sts] : {std::pair{"biz/order/w/add_list.do", "U"}, std::pair{"biz/order/c/add_list_confirm.do", "Y"},
                                    std::pair{"biz/order/c/add_confirm.do", "Y"}}) {
        server.route(QString::fromLatin1(path),
                     [lists, sts = QString::fromLatin1(sts)](const RecordedRequest& r) { return lists->orderAdd(r, sts); });
    }
    on(QStringLiteral("biz/stock/r/list.ajax"), &DemoBusinessLists::stockList);
    on(QStringLiteral("biz/stock/r/sum.ajax"), &DemoBusinessLists::stockSum);
    on(QStringLiteral("biz/process/r/list.ajax"), &DemoBusinessLists::processList);
    on(QStringLiteral("biz/process/rm/list.ajax"), &DemoBusinessLists::processList);
    on(QStringLiteral("biz/process/r/sum.ajax"), &DemoBusinessLists::processSum);
    on(QStringLiteral("biz/process/r/load.ajax"), &DemoBusinessLists::processLoad);
    on(QStringLiteral("biz/process/w/update_feedback.do"), &DemoBusinessLists::processUpdate);
    on(QStringLiteral("basic/item_node/node_price_r/load_process_price.ajax"), &DemoBusinessLists::nodePriceLoad);
    on(QStringLiteral("biz/process/w/update_node_price.do"), &DemoBusinessLists::nodePriceSave);
    server.route(QStringLiteral("biz/process/j/settle_feedback_list.do"),
                 [lists](const RecordedRequest& r) { return lists->processStatus(r, QStringLiteral("W"), QStringLiteral("Y")); });
    server.route(QStringLiteral("biz/process/j/cancel_settle_feedback_list.do"),
                 [lists](const RecordedRequest& r) { return lists->processStatus(r, QStringLiteral("Y"), QStringLiteral("W")); });
    server.route(QStringLiteral("biz/process/w/cancel_list.do"),
                 [lists](const RecordedRequest& r) { return lists->processStatus(r, QStringLiteral("W"), QStringLiteral("R")); });
    server.route(QStringLiteral("biz/process/j/settle_feedback_by_condition.do"),
                 [lists](const RecordedRequest& r) { return lists->processByCondition(r, true); });
    server.route(QStringLiteral("biz/process/w/calculate_price_by_condition.do"),
                 [lists](const RecordedRequest& r) { return lists->processByCondition(r, false); });
}
