#include "demo_stock_routes.h"

#include "demo_data_path.h"
#include "fake_mes_server.h"
#include "model/biz/stock_vo.h"
#include "utils/json_reader.h"

#include <QFile>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// The demo data, read once; handlers run on the server's thread and only read it.
class DemoStockData {
public:
    explicit DemoStockData(JsonObject data) : _data(std::move(data)) {}

    const JsonArray& list(QStringView key) const { return _data.value(key).toArray(); }
    const JsonObject& board() const { return _data.value(u"board").toObject(); }

    // A board machine or shelf by id.
    const JsonValue* find(QStringView boardList, const QString& id) const {
        for (const JsonValue& record : board().value(boardList).toArray()) {
            if (text(record[u"id"]) == id)
                return &record;
        }
        return nullptr;
    }

    static QString text(const JsonValue& value) { return value.isString() ? value.toString() : QString(); }

    const JsonValue* find(QStringView list, QStringView key, const QString& value) const {
        for (const JsonValue& record : this->list(list)) {
            if (!value.isEmpty() && text(record[key]) == value)
                return &record;
        }
        return nullptr;
    }

    JsonArray tasksOf(QStringView key, const QString& value) const {
        JsonArray out;
        for (const JsonValue& task : list(u"tasks")) {
            if (text(task[key]) == value)
                out.append(task);
        }
        return out;
    }

    // A stock row with the tasks of its node.
    JsonValue stockRow(const JsonValue& row) const {
        JsonValue out = row;
        out.mutableObject().insert(QStringLiteral("taskList"),
                                   JsonValue(tasksOf(u"nodeId", text(row[u"id"]))));
        return out;
    }

    JsonValue task(const JsonValue& task) const {
        JsonValue out = task;
        if (const JsonValue* row = find(u"stocks", u"id", text(task[u"nodeId"])))
            out.mutableObject().insert(QStringLiteral("stockNode"), *row);
        return out;
    }

    // An item; with its graph the paths hold the plain nodes of its stock rows.
    JsonValue item(const JsonValue& item, bool withGraph) const {
        JsonObject out = item.toObject();
        const JsonArray paths = out.value(u"paths").toArray();
        out.remove(u"paths");
        if (withGraph) {
            JsonArray materials;
            for (const JsonValue& path : paths) {
                JsonArray nodes;
                for (const JsonValue& id : path.toArray()) {
                    if (const JsonValue* row = find(u"stocks", u"id", text(id)))
                        nodes.append(StockVo::fromJson(*row).toNodeJson());
                }
                materials.append(JsonValue(std::move(nodes)));
            }
            out.insert(QStringLiteral("materials"), JsonValue(std::move(materials)));
        }
        return JsonValue(std::move(out));
    }

    JsonValue batch(const JsonValue& batch, bool withChildren) const {
        JsonValue out = batch;
        if (withChildren) {
            JsonArray children;
            for (const JsonValue& other : list(u"batches")) {
                if (text(other[u"parentId"]) == text(batch[u"id"]))
                    children.append(other);
            }
            out.mutableObject().insert(QStringLiteral("childrenBatchs"), JsonValue(std::move(children)));
        }
        return out;
    }

private:
    JsonObject _data;
};

// The request's JSON body; null when it has none or it is no JSON.
JsonValue demoStockBody(const RecordedRequest& request) {
    if (request.body.isEmpty())
        return {};
    try {
        return request.json();
    } catch (const std::exception&) {
        return {};
    }
}

// A request parameter from the query or, for a JSON body, from the body.
QString demoStockParam(const RecordedRequest& request, const QString& key) {
    const QString query = request.queryValue(key);
    if (!query.isEmpty())
        return query;
    const JsonValue body = demoStockBody(request);
    const JsonValue& value = body[key];
    if (value.isString())
        return value.toString();
    if (value.isNumber())
        return value.toNumber().text();
    return {};
}

QStringList demoStockParams(const RecordedRequest& request, const QString& key) {
    QStringList out;
    for (const auto& [name, value] : request.query) {
        if (name == key)
            out.append(value.split(QLatin1Char(','), Qt::SkipEmptyParts));
    }
    const JsonValue body = demoStockBody(request);
    if (out.isEmpty()) {
        if (const JsonArray* values = body[key].asArray()) {
            for (const JsonValue& value : *values)
                out.append(DemoStockData::text(value));
        }
    }
    return out;
}

// The paging reply of list pages.
JsonValue demoStockPage(const RecordedRequest& request, const JsonArray& rows) {
    const qsizetype total = rows.size();
    qsizetype pageSize = demoStockParam(request, QStringLiteral("pageSize")).toLongLong();
    if (pageSize <= 0)
        pageSize = 20;
    qsizetype begin = demoStockParam(request, QStringLiteral("begin")).toLongLong();
    const qsizetype currentPage =
        std::max<qsizetype>(1, demoStockParam(request, QStringLiteral("currentPage")).toLongLong());
    if (begin <= 0)
        begin = (currentPage - 1) * pageSize;
    JsonArray page;
    for (qsizetype i = begin; i < std::min(total, begin + pageSize); ++i)
        page.append(rows.at(i));
    JsonObject out;
    out.insert(QStringLiteral("dataList"), JsonValue(page));
    out.insert(QStringLiteral("begin"), JsonValue(qint64(begin)));
    out.insert(QStringLiteral("end"), JsonValue(qint64(begin + page.size())));
    out.insert(QStringLiteral("currentPage"), JsonValue(qint64(currentPage)));
    out.insert(QStringLiteral("carrier"), JsonValue());
    out.insert(QStringLiteral("pageSize"), JsonValue(qint64(pageSize)));
    out.insert(QStringLiteral("currentTotal"), JsonValue(qint64(page.size())));
    out.insert(QStringLiteral("total"), JsonValue(qint64(total)));
    out.insert(QStringLiteral("pageTotal"), JsonValue(qint64((total + pageSize - 1) / pageSize)));
    return JsonValue(std::move(out));
}

FakeReply demoStockMissing(const QString& what) {
    return FakeReply::failure(what + QStringLiteral("不存在"));
}

// The board's machines: M1's load under "loadByMachineId", M2's inside the machine,
// the others under "machineLoads", so that every way a reply carries loads is shown.
JsonObject demoStockBoard(const DemoStockData& data, const QStringList& onlyMachines, bool withShelves) {
    const JsonObject& board = data.board();
    JsonObject out;
    out.insert(QStringLiteral("factoryAreaId"), board.value(u"factoryAreaId"));
    out.insert(QStringLiteral("areaLayout"), board.value(u"areaLayout"));
    out.insert(QStringLiteral("areaRegions"), board.value(u"areaRegions"));
    JsonArray machines;
    JsonObject loadByMachineId;
    JsonArray machineLoads;
    for (const JsonValue& machine : board.value(u"machines").toArray()) {
        const QString id = DemoStockData::text(machine[u"id"]);
        if (!onlyMachines.isEmpty() && !onlyMachines.contains(id))
            continue;
        JsonValue tasks(data.tasksOf(u"assignedMachineId", id));
        JsonValue copy = machine;
        if (machines.isEmpty()) {
            JsonObject load;
            load.insert(QStringLiteral("machineId"), JsonValue(id));
            load.insert(QStringLiteral("taskList"), tasks);
            loadByMachineId.insert(id, JsonValue(std::move(load)));
        } else if (machines.size() == 1) {
            copy.mutableObject().insert(QStringLiteral("taskList"), tasks);
        } else {
            JsonObject load;
            load.insert(QStringLiteral("machineId"), JsonValue(id));
            load.insert(QStringLiteral("taskList"), tasks);
            machineLoads.append(JsonValue(std::move(load)));
        }
        machines.append(copy);
    }
    out.insert(QStringLiteral("machines"), JsonValue(std::move(machines)));
    out.insert(QStringLiteral("loadByMachineId"), JsonValue(std::move(loadByMachineId)));
    out.insert(QStringLiteral("machineLoads"), JsonValue(std::move(machineLoads)));
    if (withShelves) {
        out.insert(QStringLiteral("shelfLayoutGroups"), board.value(u"shelfLayoutGroups"));
        JsonArray shelves;
        for (const JsonValue& shelf : board.value(u"shelves").toArray()) {
            JsonArray tags;
            for (const JsonValue& tag : data.list(u"tags")) {
                if (DemoStockData::text(tag[u"shelfId"]) == DemoStockData::text(shelf[u"id"]))
                    tags.append(tag);
            }
            JsonValue copy = shelf;
            copy.mutableObject().insert(QStringLiteral("tagList"), JsonValue(std::move(tags)));
            shelves.append(copy);
        }
        out.insert(QStringLiteral("shelves"), JsonValue(std::move(shelves)));
    }
    return out;
}

}  // namespace

void installDemoStockRoutes(FakeMesServer& server, const QString& dataFile) {
    QFile file(demoDataPath(dataFile));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("demo stock data missing: " + dataFile.toStdString());
    auto data = std::make_shared<const DemoStockData>(JsonReader::parse(file.readAll()).toObject());

    // ---- Stock rows ----
    // The service answers the bare stock row (readers take the body as the record).
    server.route(QStringLiteral("biz/stock/r/load.ajax"), [data](const RecordedRequest& r) {
        const JsonValue* row = data->find(u"stocks", u"id", demoStockParam(r, QStringLiteral("nodeId")));
        return row ? FakeReply::json(data->stockRow(*row)) : demoStockMissing(QStringLiteral("节点"));
    });
    // The product graph of production mode: the bare product map, its paths of stock rows.
    server.route(QStringLiteral("biz/stock/r/load_stocks.ajax"), [data](const RecordedRequest& r) {
        const JsonValue* item = data->find(u"items", u"id", demoStockParam(r, QStringLiteral("itemId")));
        if (!item)
            return FakeReply::businessError(QStringLiteral("产品不存在"));
        JsonObject out = item->toObject();
        const JsonArray paths = out.value(u"paths").toArray();
        out.remove(u"paths");
        JsonArray materials;
        for (const JsonValue& path : paths) {
            JsonArray rows;
            for (const JsonValue& id : path.toArray()) {
                if (const JsonValue* row = data->find(u"stocks", u"id", DemoStockData::text(id)))
                    rows.append(data->stockRow(*row));
            }
            materials.append(JsonValue(std::move(rows)));
        }
        out.insert(QStringLiteral("materials"), JsonValue(std::move(materials)));
        return FakeReply::json(JsonValue(std::move(out)));
    });
    server.route(QStringLiteral("biz/stock/r/list.ajax"), [data](const RecordedRequest& r) {
        return FakeReply::success(demoStockPage(r, data->list(u"stocks")));
    });
    server.route(QStringLiteral("biz/stock/r/load_stock_batchs.ajax"), [data](const RecordedRequest& r) {
        const JsonValue* row = data->find(u"stocks", u"id", demoStockParam(r, QStringLiteral("stockId")));
        JsonArray lines;
        if (row) {
            for (const JsonValue& line : (*row)[u"allStockBatchList"].toArray()) {
                JsonValue copy = line;
                if (const JsonValue* batch =
                        data->find(u"batches", u"id", DemoStockData::text(line[u"batchId"])))
                    copy.mutableObject().insert(QStringLiteral("matBatchVo"), *batch);
                lines.append(copy);
            }
        }
        return FakeReply::success(JsonValue(std::move(lines)));
    });

    // ---- Batches ----
    server.route(QStringLiteral("biz/batch/r/load.ajax"), [data](const RecordedRequest& r) {
        const JsonValue* batch = data->find(u"batches", u"id", demoStockParam(r, QStringLiteral("id")));
        return batch ? FakeReply::success(data->batch(*batch, false))
                     : demoStockMissing(QStringLiteral("批次"));
    });
    server.route(QStringLiteral("biz/batch/rb/load_detail.ajax"), [data](const RecordedRequest& r) {
        const JsonValue* batch = data->find(u"batches", u"id", demoStockParam(r, QStringLiteral("batchId")));
        return batch ? FakeReply::success(data->batch(*batch, true))
                     : demoStockMissing(QStringLiteral("批次"));
    });
    server.route(QStringLiteral("biz/batch/r/select_by_node.ajax"), [data](const RecordedRequest& r) {
        const QString nodeId = demoStockParam(r, QStringLiteral("nodeId"));
        JsonArray batches;
        for (const JsonValue& batch : data->list(u"batches")) {
            if (DemoStockData::text(batch[u"eventNodeId"]) == nodeId)
                batches.append(batch);
        }
        return FakeReply::success(JsonValue(std::move(batches)));
    });
    // Customer flows: batches shipped from (or against an order at) a node, orders by item.
    const auto batchesAtNode = [data](const RecordedRequest& r) {
        const QString nodeId = demoStockParam(r, QStringLiteral("nodeId"));
        JsonArray batches;
        for (const JsonValue& batch : data->list(u"batches")) {
            if (DemoStockData::text(batch[u"eventNodeId"]) == nodeId)
                batches.append(batch);
        }
        return FakeReply::success(JsonValue(std::move(batches)));
    };
    server.route(QStringLiteral("biz/batch/r/select_by_order.ajax"), batchesAtNode);
    server.route(QStringLiteral("biz/batch/r/select_recent_customer_shipments.ajax"), batchesAtNode);
    server.route(QStringLiteral("biz/order/r/list_by_items.ajax"), [data](const RecordedRequest& r) {
        const QStringList itemIds = demoStockParams(r, QStringLiteral("itemIds"));
        JsonArray orders;
        for (const JsonValue& order : data->list(u"orders")) {
            if (itemIds.contains(DemoStockData::text(order[u"itemId"])))
                orders.append(order);
        }
        return FakeReply::success(JsonValue(std::move(orders)));
    });
    server.route(QStringLiteral("biz/batch/r/select_by_ids.ajax"), [data](const RecordedRequest& r) {
        const QStringList ids = demoStockParams(r, QStringLiteral("ids"));
        JsonArray batches;
        for (const JsonValue& batch : data->list(u"batches")) {
            if (ids.contains(DemoStockData::text(batch[u"id"])))
                batches.append(batch);
        }
        return FakeReply::success(JsonValue(std::move(batches)));
    });

    // ---- Tags: by id, tag number or card number ----
    const auto tagHandler = [data](const RecordedRequest& r) {
        for (const QString& key : {QStringLiteral("id"), QStringLiteral("tagNo"), QStringLiteral("cardNo")}) {
            const QString value = demoStockParam(r, key);
            if (value.isEmpty())
                continue;
            for (const QString& field :
                 {QStringLiteral("id"), QStringLiteral("tagNo"), QStringLiteral("cardNo")}) {
                for (const JsonValue& tag : data->list(u"tags")) {
                    if (DemoStockData::text(tag[field]).compare(value, Qt::CaseInsensitive) == 0)
                        return FakeReply::success(tag);
                }
            }
        }
        return FakeReply::success(JsonValue());
    };
    server.route(QStringLiteral("biz/tag/r/load.ajax"), tagHandler);
    server.route(QStringLiteral("biz/tag/r/fetch.ajax"), tagHandler);

    // ---- Items and their graphs ----
    server.route(QStringLiteral("basic/item_node/r/load_basic.ajax"), [data](const RecordedRequest& r) {
        const JsonValue* item = data->find(u"items", u"id", demoStockParam(r, QStringLiteral("itemId")));
        // The bare product map of structure mode.
        return item ? FakeReply::json(data->item(*item, true))
                    : FakeReply::businessError(QStringLiteral("产品不存在"));
    });
    server.route(QStringLiteral("basic/item/r/load_detail.ajax"), [data](const RecordedRequest& r) {
        const JsonValue* item = data->find(u"items", u"id", demoStockParam(r, QStringLiteral("itemId")));
        if (!item)
            return demoStockMissing(QStringLiteral("产品"));
        // The bare detail map: "itemVo" (and, for products with variants, their lists).
        JsonObject result;
        result.insert(QStringLiteral("itemVo"), data->item(*item, false));
        return FakeReply::json(JsonValue(std::move(result)));
    });

    // ---- Tasks and orders ----
    server.route(QStringLiteral("biz/benches/r/load_task.ajax"), [data](const RecordedRequest& r) {
        const JsonValue* task = data->find(u"tasks", u"id", demoStockParam(r, QStringLiteral("taskId")));
        // The reply body is the task itself, as the service answers it.
        return task ? FakeReply::json(data->task(*task)) : demoStockMissing(QStringLiteral("任务"));
    });
    // Several tasks by id (the key repeated), in the order asked; unknown ids are left out.
    server.route(QStringLiteral("biz/benches/r/load_tasks.ajax"), [data](const RecordedRequest& r) {
        JsonArray tasks;
        for (const auto& [key, id] : r.query) {
            if (key != u"taskIds")
                continue;
            if (const JsonValue* task = data->find(u"tasks", u"id", id))
                tasks.append(data->task(*task));
        }
        return FakeReply::success(JsonValue(std::move(tasks)));
    });
    server.route(QStringLiteral("biz/benches/r/node_tasks.ajax"), [data](const RecordedRequest& r) {
        const bool repair = r.queryValue(QStringLiteral("repairTask")) == u"true";
        JsonArray tasks;
        for (const JsonValue& task : data->tasksOf(u"nodeId", demoStockParam(r, QStringLiteral("nodeId")))) {
            if (task[u"repairTask"].isBool() && task[u"repairTask"].toBool() == repair)
                tasks.append(task);
        }
        return FakeReply::success(JsonValue(std::move(tasks)));
    });
    server.route(QStringLiteral("biz/order/r/list.ajax"), [data](const RecordedRequest& r) {
        return FakeReply::success(demoStockPage(r, data->list(u"orders")));
    });

    // ---- Machine-status board of area "fa-1" ----
    server.route(QStringLiteral("biz/machine-status/r/board.ajax"), [data](const RecordedRequest& r) {
        if (demoStockParam(r, QStringLiteral("factoryAreaId")) !=
            DemoStockData::text(data->board().value(u"factoryAreaId")))
            return FakeReply::success(JsonValue(JsonObject()));
        const JsonValue body = demoStockBody(r);
        const JsonValue& shelves = body[u"includeShelves"];
        return FakeReply::success(
            JsonValue(demoStockBoard(*data, {}, !shelves.isBool() || shelves.toBool())));
    });
    server.route(
        QStringLiteral("biz/machine-status/r/machine_snapshots.ajax"), [data](const RecordedRequest& r) {
            const QStringList asked = demoStockParams(r, QStringLiteral("machineIds"));
            JsonObject snapshot = demoStockBoard(*data, asked, false);
            // Machines asked for that the area no longer has.
            JsonArray removed;
            for (const QString& id : asked) {
                if (!data->find(u"machines", id))
                    removed.append(JsonValue(id));
            }
            snapshot.insert(QStringLiteral("removedMachineIds"), JsonValue(std::move(removed)));
            snapshot.insert(QStringLiteral("serverTime"), JsonValue(QStringLiteral("2025-05-10 18:00:00")));
            return FakeReply::success(JsonValue(std::move(snapshot)));
        });
    server.route(
        QStringLiteral("biz/machine-status/r/shelf_snapshots.ajax"), [data](const RecordedRequest& r) {
            const QStringList asked = demoStockParams(r, QStringLiteral("shelfIds"));
            JsonArray shelves;
            for (const JsonValue& shelf : demoStockBoard(*data, {}, true).value(u"shelves").toArray()) {
                if (asked.isEmpty() || asked.contains(DemoStockData::text(shelf[u"id"])))
                    shelves.append(shelf);
            }
            JsonObject snapshot;
            snapshot.insert(QStringLiteral("shelves"), JsonValue(std::move(shelves)));
            snapshot.insert(QStringLiteral("serverTime"), JsonValue(QStringLiteral("2025-05-10 18:00:00")));
            return FakeReply::success(JsonValue(std::move(snapshot)));
        });
    server.route(QStringLiteral("biz/machine-status/r_task/unassigned_tasks.ajax"),
                 [data](const RecordedRequest&) {
                     JsonArray tasks;
                     for (const JsonValue& task : data->list(u"tasks")) {
                         if (DemoStockData::text(task[u"assignedMachineId"]).isEmpty())
                             tasks.append(task);
                     }
                     return FakeReply::success(JsonValue(std::move(tasks)));
                 });
    server.route(
        QStringLiteral("biz/machine-status/r/unassigned_shelf_tags.ajax"), [data](const RecordedRequest& r) {
            qint64 limit = demoStockParam(r, QStringLiteral("limit")).toLongLong();
            JsonArray tags;
            for (const JsonValue& tag : data->list(u"tags")) {
                if (DemoStockData::text(tag[u"shelfId"]).isEmpty() && (limit <= 0 || tags.size() < limit))
                    tags.append(tag);
            }
            return FakeReply::success(JsonValue(std::move(tags)));
        });
}
