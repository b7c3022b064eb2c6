#include "demo_product_routes.h"

#include "demo_data_path.h"
#include "demo_product_graphs.h"
#include "fake_mes_server.h"
#include "model/biz/stock_vo.h"
#include "utils/json_reader.h"

#include <QFile>
#include <memory>
#include <mutex>

namespace {

// The products, and their status, which enabling and disabling change.
class DemoProductCatalog {
public:
    DemoProductCatalog() : _products(demoProductGraphs()) {
        QFile file(demoDataPath(QStringLiteral(TARNO_DEMO_STOCK_DATA)));
        if (file.open(QIODevice::ReadOnly))
            _stockData = JsonReader::parse(file.readAll()).toObject();
    }

    const DemoProductGraph* find(const QString& id) const {
        for (const DemoProductGraph& p : _products) {
            if (p.item.value(u"id").toString() == id)
                return &p;
        }
        return nullptr;
    }

    // The stock demo's products in the same bare form.
    std::optional<JsonObject> stockDemoReply(const QString& id, bool stockRows) const {
        for (const JsonValue& item : _stockData.value(u"items").toArray()) {
            if (item[u"id"].toString() != id)
                continue;
            JsonObject out = item.toObject();
            const JsonArray paths = out.value(u"paths").toArray();
            out.remove(u"paths");
            JsonArray materials;
            for (const JsonValue& path : paths) {
                JsonArray nodes;
                for (const JsonValue& nodeId : path.toArray()) {
                    for (const JsonValue& row : _stockData.value(u"stocks").toArray()) {
                        if (row[u"id"].toString() == nodeId.toString())
                            nodes.append(stockRows ? row : StockVo::fromJson(row).toNodeJson());
                    }
                }
                materials.append(JsonValue(std::move(nodes)));
            }
            out.insert(QStringLiteral("materials"), JsonValue(std::move(materials)));
            return out;
        }
        return std::nullopt;
    }

    JsonArray listRows() const {
        std::lock_guard lock(_mutex);
        JsonArray rows;
        for (const DemoProductGraph& p : _products) {
            JsonObject item = p.item;
            item.insert(QStringLiteral("sts"), JsonValue(status(item.value(u"id").toString())));
            rows.append(JsonValue(std::move(item)));
        }
        for (const JsonValue& item : _stockData.value(u"items").toArray()) {
            JsonObject copy = item.toObject();
            copy.remove(u"paths");
            copy.insert(QStringLiteral("sts"), JsonValue(status(copy.value(u"id").toString())));
            rows.append(JsonValue(std::move(copy)));
        }
        return rows;
    }

    bool setStatus(const QString& id, const QString& sts) {
        std::lock_guard lock(_mutex);
        if (!find(id) && !stockDemoReply(id, false))
            return false;
        _status.insert(id, sts);
        return true;
    }

private:
    QString status(const QString& id) const { return _status.value(id, QStringLiteral("Y")); }

    std::vector<DemoProductGraph> _products;
    JsonObject _stockData;
    mutable std::mutex _mutex;
    QHash<QString, QString> _status;
};

QString demoProductParam(const RecordedRequest& r, const QString& key) {
    const QString query = r.queryValue(key);
    if (!query.isEmpty() || r.body.isEmpty())
        return query;
    try {
        const JsonValue body = r.json();
        const JsonValue& value = body[key];
        return value.isString() ? value.toString() : value.isNumber() ? value.toNumber().text() : QString();
    } catch (const std::exception&) {
        return {};
    }
}

JsonValue demoProductPage(const RecordedRequest& r, const JsonArray& rows) {
    qint64 pageSize = demoProductParam(r, QStringLiteral("pageSize")).toLongLong();
    if (pageSize <= 0)
        pageSize = 20;
    const qint64 currentPage =
        std::max<qint64>(1, demoProductParam(r, QStringLiteral("currentPage")).toLongLong());
    const qint64 begin = (currentPage - 1) * pageSize;
    JsonArray page;
    for (qint64 i = begin; i < std::min<qint64>(rows.size(), begin + pageSize); ++i)
        page.append(rows.at(i));
    JsonObject out;
    out.insert(QStringLiteral("dataList"), JsonValue(page));
    out.insert(QStringLiteral("begin"), JsonValue(begin));
    out.insert(QStringLiteral("end"), JsonValue(begin + qint64(page.size())));
    out.insert(QStringLiteral("currentPage"), JsonValue(currentPage));
    out.insert(QStringLiteral("pageSize"), JsonValue(pageSize));
    out.insert(QStringLiteral("currentTotal"), JsonValue(qint64(page.size())));
    out.insert(QStringLiteral("total"), JsonValue(qint64(rows.size())));
    out.insert(QStringLiteral("pageTotal"), JsonValue((qint64(rows.size()) + pageSize - 1) / pageSize));
    return JsonValue(std::move(out));
}

}  // namespace

void installDemoProductRoutes(FakeMesServer& server) {
    auto catalog = std::make_shared<DemoProductCatalog>();

    server.route(QStringLiteral("basic/item/r/list.ajax"), [catalog](const RecordedRequest& r) {
        JsonArray rows = catalog->listRows();
        const QString name = demoProductParam(r, QStringLiteral("itemId#itemName"));
        if (!name.isEmpty()) {
            JsonArray kept;
            for (const JsonValue& row : rows) {
                if (row[u"name"].toString().contains(name))
                    kept.append(row);
            }
            rows = std::move(kept);
        }
        // The paging record is the whole body.
        return FakeReply::json(demoProductPage(r, rows));
    });
    // Both loads answer the bare product map.
    const auto load = [catalog](bool stockRows) {
        return [catalog, stockRows](const RecordedRequest& r) {
            const QString id = demoProductParam(r, QStringLiteral("itemId"));
            if (const DemoProductGraph* product = catalog->find(id))
                return FakeReply::json(JsonValue(demoProductGraphReply(*product, stockRows)));
            if (auto reply = catalog->stockDemoReply(id, stockRows))
                return FakeReply::json(JsonValue(*reply));
            return FakeReply::businessError(QStringLiteral("产品不存在"));
        };
    };
    server.route(QStringLiteral("basic/item_node/r/load_basic.ajax"), load(false));
    server.route(QStringLiteral("biz/stock/r/load_stocks.ajax"), load(true));
    server.route(QStringLiteral("biz/stock/r/load_stock_summary.ajax"), [catalog](const RecordedRequest& r) {
        const DemoProductGraph* product = catalog->find(demoProductParam(r, QStringLiteral("itemId")));
        return FakeReply::success(product ? JsonValue(demoProductStockSummaries(*product))
                                          : JsonValue(JsonArray()));
    });
    for (const QString& path :
         {QStringLiteral("biz/stock/w/async_node.do"), QStringLiteral("biz/stock/r/clean_stock_cache.ajax"),
          QStringLiteral("biz/stock/r/reset_stock_node_state.ajax")})
        server.route(path, [](const RecordedRequest&) {
            return FakeReply::success(JsonValue(), QStringLiteral("操作成功"));
        });
    server.route(QStringLiteral("biz/stock/r/print_by_batch.ajax"), [catalog](const RecordedRequest& r) {
        JsonObject data;
        for (const QString& key : {QStringLiteral("batchId"), QStringLiteral("curItemId"),
                                   QStringLiteral("fromNodeId"), QStringLiteral("targetNodeId")})
            data.insert(key, JsonValue(r.queryValue(key)));
        if (const DemoProductGraph* product = catalog->find(r.queryValue(QStringLiteral("curItemId"))))
            data.insert(QStringLiteral("itemName"), product->item.value(u"name"));
        return FakeReply::success(JsonValue(std::move(data)));
    });
    for (const auto& [path, sts] :
         {std::pair{QStringLiteral("basic/item/w/disabled.ajax"), QStringLiteral("N")},
          std::pair{QStringLiteral("basic/item/w/enabled.ajax"), QStringLiteral("Y")}}) {
        server.route(path, [catalog, sts = sts](const RecordedRequest& r) {
            return catalog->setStatus(r.queryValue(QStringLiteral("id")), sts)
                       ? FakeReply::success(JsonValue(), QStringLiteral("操作成功"))
                       : FakeReply::failure(QStringLiteral("产品不存在"));
        });
    }
}
