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

    // Runs an edit of a product's graph under the catalog's lock.
    template <class F>
    auto edit(const QString& id, F&& f) {
        std::lock_guard lock(_mutex);
        DemoProductGraph* product = nullptr;
        for (DemoProductGraph& p : _products) {
            if (p.item.value(u"id").toString() == id)
                product = &p;
        }
        return f(product);
    }
    std::mutex& mutex() const { return _mutex; }
    // The product whose master record is `itemMid` (the demo uses the product id).
    QString idOfMid(const QString& itemMid) const {
        for (const DemoProductGraph& p : _products) {
            const JsonValue& mid = p.item.value(u"itemMid");
            if ((mid.isString() && mid.toString() == itemMid) || p.item.value(u"id").toString() == itemMid)
                return p.item.value(u"id").toString();
        }
        return {};
    }
    const std::vector<DemoProductGraph>& products() const { return _products; }

    bool moveStock(const QString& nodeId, const Decimal& amount, bool bad) {
        const QString key = bad ? QStringLiteral("badAmount") : QStringLiteral("stockAmount");
        auto moved = [&key, &amount](JsonObject& node) {
            const JsonValue& held = node.value(key);
            const Decimal now = held.isNumber() ? Decimal::parse(held.toNumber().text())
                                                : Decimal::tryParse(held.toString()).value_or(Decimal());
            node.insert(key, JsonValue((now + amount).toString()));
        };
        std::lock_guard lock(_mutex);
        bool found = false;
        // A node shared by several paths stands in each of them.
        for (DemoProductGraph& p : _products) {
            for (std::vector<JsonObject>& path : p.paths) {
                for (JsonObject& node : path) {
                    if (node.value(u"id").toString() == nodeId) {
                        moved(node);
                        found = true;
                    }
                }
            }
        }
        JsonArray stocks = _stockData.value(u"stocks").toArray();
        for (JsonValue& row : stocks) {
            if (row[u"id"].toString() != nodeId)
                continue;
            JsonObject node = row.toObject();
            moved(node);
            row = JsonValue(std::move(node));
            found = true;
        }
        _stockData.insert(QStringLiteral("stocks"), JsonValue(std::move(stocks)));
        return found;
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

// ---- the structure editor's writes on the in-memory graphs ----

using DemoProductPath = std::vector<JsonObject>;

QString demoEditorId(const JsonObject& node) {
    return node.value(u"id").isString() ? node.value(u"id").toString() : QString();
}

void demoEditorSet(JsonObject& node, const QString& key, const JsonValue& value) {
    node.insert(key, value);
}

// Every occurrence of the node gets the change.
void demoEditorEachOccurrence(DemoProductGraph& g, const QString& id,
                              const std::function<void(JsonObject&)>& f) {
    for (auto& path : g.paths)
        for (auto& node : path)
            if (demoEditorId(node) == id)
                f(node);
}

// The first path suffix starting at the node, or none.
std::optional<DemoProductPath> demoEditorSuffix(const DemoProductGraph& g, const QString& id) {
    for (const auto& path : g.paths) {
        for (size_t i = 0; i < path.size(); ++i) {
            if (demoEditorId(path[i]) == id)
                return DemoProductPath(path.begin() + qsizetype(i), path.end());
        }
    }
    return std::nullopt;
}

void demoEditorLink(JsonObject& node, const std::optional<QString>& next) {
    node.insert(QStringLiteral("nextNodeId"), next ? JsonValue(*next) : JsonValue());
}

void demoEditorDropEmpty(DemoProductGraph& g) {
    std::erase_if(g.paths, [](const DemoProductPath& p) { return p.empty(); });
}

class DemoProductEditor {
public:
    explicit DemoProductEditor(std::shared_ptr<DemoProductCatalog> catalog) : _catalog(std::move(catalog)) {}

    // A new node with a fresh id from the form's record.
    JsonObject newNode(const JsonValue& record) {
        JsonObject node = record.isObject() ? record.toObject() : JsonObject();
        if (!node.value(u"id").isString() || node.value(u"id").toString().isEmpty())
            node.insert(QStringLiteral("id"), JsonValue(QStringLiteral("demo-node-%1").arg(++_sequence)));
        if (!node.contains(u"locked"))
            node.insert(QStringLiteral("locked"), JsonValue(false));
        return node;
    }

    FakeReply addNode(const RecordedRequest& r) {
        const JsonValue body = r.json();
        const QString itemId =
            _catalog->idOfMid(body[u"itemMid"].isString() ? body[u"itemMid"].toString() : QString());
        return _catalog->edit(itemId, [&](DemoProductGraph* g) {
            if (!g)
                return FakeReply::failure(QStringLiteral("产品不存在"));
            JsonObject node = newNode(body[u"nodeVo"]);
            const QString id = demoEditorId(node);
            const QString cur = body[u"curNodeId"].isString() ? body[u"curNodeId"].toString() : QString();
            const std::optional<QString> next = body[u"nextNodeId"].isString()
                                                    ? std::optional<QString>(body[u"nextNodeId"].toString())
                                                    : std::nullopt;
            const bool addToNext = !body[u"addToNext"].isBool() || body[u"addToNext"].toBool();
            if (cur.isEmpty()) {
                demoEditorLink(node, std::nullopt);
                g->paths.push_back({node});
            } else if (!addToNext) {
                // A branch: a row of its own feeding what the anchor feeds.
                std::optional<QString> anchorNext;
                demoEditorEachOccurrence(*g, cur, [&](JsonObject& n) {
                    if (n.value(u"nextNodeId").isString())
                        anchorNext = n.value(u"nextNodeId").toString();
                });
                demoEditorLink(node, anchorNext);
                g->paths.push_back({node});
            } else {
                demoEditorLink(node, next);
                for (auto& path : g->paths) {
                    for (size_t i = 0; i < path.size(); ++i) {
                        if (demoEditorId(path[i]) != cur)
                            continue;
                        demoEditorLink(path[i], id);
                        path.insert(path.begin() + qsizetype(i) + 1, node);
                        break;
                    }
                }
            }
            return FakeReply::success(JsonValue(id));
        });
    }

    FakeReply addPreNode(const RecordedRequest& r) {
        const JsonValue body = r.json();
        const QString itemId =
            _catalog->idOfMid(body[u"itemMid"].isString() ? body[u"itemMid"].toString() : QString());
        return _catalog->edit(itemId, [&](DemoProductGraph* g) {
            if (!g)
                return FakeReply::failure(QStringLiteral("产品不存在"));
            JsonObject node = newNode(body[u"nodeVo"]);
            const QString next = body[u"nextNodeId"].isString() ? body[u"nextNodeId"].toString() : QString();
            demoEditorLink(node, next.isEmpty() ? std::nullopt : std::optional<QString>(next));
            // Before a path's first node it opens that path; elsewhere it starts a row of its own.
            bool prepended = false;
            for (auto& path : g->paths) {
                if (!path.empty() && demoEditorId(path.front()) == next) {
                    path.insert(path.begin(), node);
                    prepended = true;
                    break;
                }
            }
            if (!prepended)
                g->paths.push_back({node});
            return FakeReply::success(JsonValue(demoEditorId(node)));
        });
    }

    FakeReply updateNode(const RecordedRequest& r) {
        const JsonObject record = r.json().toObject();
        const QString id = demoEditorId(record);
        bool found = false;
        for (const DemoProductGraph& p : _catalog->products()) {
            _catalog->edit(p.item.value(u"id").toString(), [&](DemoProductGraph* g) {
                demoEditorEachOccurrence(*g, id, [&](JsonObject& node) {
                    found = true;
                    for (const auto& [key, value] : record) {
                        if (key != QStringLiteral("nextNodeId") && key != QStringLiteral("children"))
                            node.insert(key, value);
                    }
                });
                return 0;
            });
        }
        return found ? FakeReply::success(JsonValue(), QStringLiteral("保存成功"))
                     : FakeReply::failure(QStringLiteral("节点不存在"));
    }

    // Swaps the node's row with its neighbour in the direction.
    FakeReply toggleOrder(const RecordedRequest& r) {
        const QString nodeId = r.queryValue(QStringLiteral("nodeId"));
        const int position = r.queryValue(QStringLiteral("position")).toInt();
        for (const DemoProductGraph& p : _catalog->products()) {
            const bool done = _catalog->edit(p.item.value(u"id").toString(), [&](DemoProductGraph* g) {
                for (size_t i = 0; i < g->paths.size(); ++i) {
                    for (const auto& node : g->paths[i]) {
                        if (demoEditorId(node) != nodeId)
                            continue;
                        const qsizetype j = qsizetype(i) + position;
                        if (j < 0 || j >= qsizetype(g->paths.size()))
                            return true;
                        std::swap(g->paths[i], g->paths[size_t(j)]);
                        return true;
                    }
                }
                return false;
            });
            if (done)
                return FakeReply::success(JsonValue(), QStringLiteral("操作成功"));
        }
        return FakeReply::failure(QStringLiteral("节点不存在"));
    }

    FakeReply connectAssemble(const RecordedRequest& r) {
        const QString itemId = _catalog->idOfMid(r.queryValue(QStringLiteral("itemMid")));
        const QString cur = r.queryValue(QStringLiteral("curNodeId"));
        const QString next = r.queryValue(QStringLiteral("nextNodeId"));
        return _catalog->edit(itemId, [&](DemoProductGraph* g) {
            if (!g)
                return FakeReply::failure(QStringLiteral("产品不存在"));
            const bool removing = next.isEmpty() || next == QStringLiteral("null");
            if (!removing && !demoEditorSuffix(*g, next))
                return FakeReply::failure(QStringLiteral("目标节点不存在"));
            demoEditorEachOccurrence(*g, cur, [&](JsonObject& node) {
                demoEditorLink(node, removing ? std::nullopt : std::optional<QString>(next));
                if (removing)
                    node.insert(QStringLiteral("nextUnreal"), JsonValue());
            });
            return FakeReply::success(JsonValue(), QStringLiteral("操作成功"));
        });
    }

    FakeReply connectChange(const RecordedRequest& r) {
        const QString cur = r.queryValue(QStringLiteral("curNodeId"));
        bool found = false;
        for (const DemoProductGraph& p : _catalog->products()) {
            _catalog->edit(p.item.value(u"id").toString(), [&](DemoProductGraph* g) {
                demoEditorEachOccurrence(*g, cur, [&](JsonObject& node) {
                    found = true;
                    for (const QString& key : {QStringLiteral("number"), QStringLiteral("baseNum")})
                        if (auto n = JsonNumber::fromText(r.queryValue(key)))
                            node.insert(key, JsonValue(*n));
                    node.insert(QStringLiteral("connectUnitId"),
                                JsonValue(r.queryValue(QStringLiteral("connectUnitId"))));
                });
                return 0;
            });
        }
        return found ? FakeReply::success(JsonValue(), QStringLiteral("保存成功"))
                     : FakeReply::failure(QStringLiteral("节点不存在"));
    }

    FakeReply setHidden(const RecordedRequest& r, bool hidden) {
        const QString itemId = _catalog->idOfMid(r.queryValue(QStringLiteral("itemMid")));
        const QString nodeId = r.queryValue(QStringLiteral("nodeId"));
        return _catalog->edit(itemId, [&](DemoProductGraph* g) {
            if (!g)
                return FakeReply::failure(QStringLiteral("产品不存在"));
            demoEditorEachOccurrence(*g, nodeId, [&](JsonObject& node) {
                demoEditorSet(node, QStringLiteral("predecessorHidden"), hidden);
            });
            return FakeReply::success(JsonValue(),
                                      hidden ? QStringLiteral("隐藏成功") : QStringLiteral("取消隐藏成功"));
        });
    }

    FakeReply deleteNode(const RecordedRequest& r) {
        const QString itemId = _catalog->idOfMid(r.queryValue(QStringLiteral("itemMid")));
        const QString nodeId = r.queryValue(QStringLiteral("nodeId"));
        const bool deep = r.queryValue(QStringLiteral("deep")) == QStringLiteral("true");
        return _catalog->edit(itemId, [&](DemoProductGraph* g) {
            if (!g)
                return FakeReply::failure(QStringLiteral("产品不存在"));
            // The server refuses to delete the finished product's own node.
            if (g->item.value(u"realRootId").isString() && g->item.value(u"realRootId").toString() == nodeId)
                return FakeReply::failure(QStringLiteral("终点节点不能删除"));
            JsonValue deletedNext;
            for (const auto& path : g->paths)
                for (const auto& o : path)
                    if (demoEditorId(o) == nodeId)
                        deletedNext = o.value(u"nextNodeId");
            for (auto& path : g->paths) {
                for (size_t i = 0; i < path.size(); ++i) {
                    if (demoEditorId(path[i]) != nodeId)
                        continue;
                    const std::optional<QString> next =
                        path[i].value(u"nextNodeId").isString()
                            ? std::optional<QString>(path[i].value(u"nextNodeId").toString())
                            : std::nullopt;
                    if (deep) {
                        path.erase(path.begin(), path.begin() + qsizetype(i) + 1);
                    } else {
                        if (i > 0)
                            demoEditorLink(path[i - 1], next);
                        path.erase(path.begin() + qsizetype(i));
                    }
                    break;
                }
            }
            // Rows that fed the deleted node feed what it fed.
            for (auto& path : g->paths) {
                for (auto& node : path) {
                    if (node.value(u"nextNodeId").isString() &&
                        node.value(u"nextNodeId").toString() == nodeId)
                        node.insert(QStringLiteral("nextNodeId"), deep ? JsonValue() : deletedNext);
                }
            }
            demoEditorDropEmpty(*g);
            return FakeReply::success(JsonValue(), QStringLiteral("删除成功"));
        });
    }

    FakeReply generalToSelf(const RecordedRequest& r) {
        QStringList ids;
        for (const auto& [key, value] : r.query)
            if (key == QStringLiteral("nodeIds"))
                ids << value;
        for (const DemoProductGraph& p : _catalog->products()) {
            _catalog->edit(p.item.value(u"id").toString(), [&](DemoProductGraph* g) {
                for (const QString& id : ids)
                    demoEditorEachOccurrence(*g, id, [](JsonObject& node) {
                        demoEditorSet(node, QStringLiteral("locked"), false);
                    });
                return 0;
            });
        }
        return FakeReply::success(JsonValue(), QStringLiteral("转化成功"));
    }

    // Imports the copied node with its upstream paths from whichever product holds it.
    FakeReply copyNodes(const RecordedRequest& r) {
        const QString itemId = _catalog->idOfMid(r.queryValue(QStringLiteral("itemMid")));
        const QString copyId = r.queryValue(QStringLiteral("copyNodeId"));
        const QString target = r.queryValue(QStringLiteral("targetNodeId"));
        const int mode = r.queryValue(QStringLiteral("mode")).toInt();
        std::vector<DemoProductPath> prefixes;
        for (const DemoProductGraph& p : _catalog->products()) {
            std::lock_guard lock(_catalog->mutex());
            for (const auto& path : p.paths) {
                for (size_t i = 0; i < path.size(); ++i) {
                    if (demoEditorId(path[i]) == copyId) {
                        prefixes.emplace_back(path.begin(), path.begin() + qsizetype(i) + 1);
                        break;
                    }
                }
            }
            if (!prefixes.empty())
                break;
        }
        if (prefixes.empty())
            return FakeReply::failure(QStringLiteral("复制的节点不存在"));
        if (mode == 2) {
            // Only the shared node, its predecessors hidden.
            JsonObject node = prefixes.front().back();
            node.insert(QStringLiteral("predecessorHidden"), JsonValue(true));
            prefixes = {{node}};
        }
        if (mode == 1) {
            QHash<QString, QString> renamed;
            for (auto& path : prefixes) {
                for (auto& node : path) {
                    if (node.value(u"type").toString() == QStringLiteral("Purchase"))
                        continue;
                    const QString old = demoEditorId(node);
                    if (!renamed.contains(old))
                        renamed.insert(old, QStringLiteral("demo-node-%1").arg(++_sequence));
                    node.insert(QStringLiteral("id"), JsonValue(renamed.value(old)));
                    node.insert(QStringLiteral("locked"), JsonValue(false));
                }
                for (auto& node : path) {
                    const JsonValue& next = node.value(u"nextNodeId");
                    if (next.isString() && renamed.contains(next.toString()))
                        node.insert(QStringLiteral("nextNodeId"), JsonValue(renamed.value(next.toString())));
                }
            }
        }
        return _catalog->edit(itemId, [&](DemoProductGraph* g) {
            if (!g)
                return FakeReply::failure(QStringLiteral("产品不存在"));
            const bool toTarget =
                !target.isEmpty() && target != QStringLiteral("null") && demoEditorSuffix(*g, target);
            for (auto path : prefixes) {
                demoEditorLink(path.back(), toTarget ? std::optional<QString>(target) : std::nullopt);
                g->paths.push_back(path);
            }
            return FakeReply::success(JsonValue(), QStringLiteral("引入成功"));
        });
    }

    FakeReply replacePurchase(const RecordedRequest& r) {
        const JsonValue body = r.json();
        const QString itemId =
            _catalog->idOfMid(body[u"itemMid"].isString() ? body[u"itemMid"].toString() : QString());
        const QString origin =
            body[u"originNodeId"].isString() ? body[u"originNodeId"].toString() : QString();
        const QString replacement =
            body[u"replacementNodeId"].isString() ? body[u"replacementNodeId"].toString() : QString();
        std::optional<JsonObject> record;
        for (const DemoProductGraph& p : _catalog->products()) {
            std::lock_guard lock(_catalog->mutex());
            for (const auto& path : p.paths)
                for (const auto& node : path)
                    if (demoEditorId(node) == replacement)
                        record = node;
        }
        if (!record)
            return FakeReply::failure(QStringLiteral("替换的采购节点不存在"));
        return _catalog->edit(itemId, [&](DemoProductGraph* g) {
            if (!g)
                return FakeReply::failure(QStringLiteral("产品不存在"));
            demoEditorEachOccurrence(*g, origin, [&](JsonObject& node) {
                const JsonValue next = node.value(u"nextNodeId");
                node = *record;
                node.insert(QStringLiteral("nextNodeId"), next);
            });
            JsonObject result;
            result.insert(QStringLiteral("needRelationReview"), JsonValue(true));
            return FakeReply::success(JsonValue(std::move(result)));
        });
    }

private:
    std::shared_ptr<DemoProductCatalog> _catalog;
    int _sequence = 0;
};

}  // namespace

DemoStockMove installDemoProductRoutes(FakeMesServer& server) {
    auto catalog = std::make_shared<DemoProductCatalog>();

    const auto itemList = [catalog](const RecordedRequest& r) {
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
    };
    server.route(QStringLiteral("basic/item/r/list.ajax"), itemList);
    // The product list page's own list.
    server.route(QStringLiteral("basic/item/r/list_local.ajax"), itemList);
    // Both loads answer the bare product map.
    const auto load = [catalog](bool stockRows) {
        return [catalog, stockRows](const RecordedRequest& r) {
            const QString id = demoProductParam(r, QStringLiteral("itemId"));
            // Saved movements move the figures meanwhile.
            std::lock_guard lock(catalog->mutex());
            if (const DemoProductGraph* product = catalog->find(id))
                return FakeReply::json(JsonValue(demoProductGraphReply(*product, stockRows)));
            if (auto reply = catalog->stockDemoReply(id, stockRows))
                return FakeReply::json(JsonValue(*reply));
            return FakeReply::businessError(QStringLiteral("产品不存在"));
        };
    };
    server.route(QStringLiteral("basic/item_node/r/load_basic.ajax"), load(false));
    // The structure editor's writes change the in-memory graphs the next load answers.
    auto editor = std::make_shared<DemoProductEditor>(catalog);
    const std::vector<std::pair<QString, std::function<FakeReply(const RecordedRequest&)>>> writes{
        {QStringLiteral("basic/item_node/w/add_node.do"),
         [editor](const RecordedRequest& r) { return editor->addNode(r); }},
        {QStringLiteral("basic/item_node/w/add_pre_node.ajax"),
         [editor](const RecordedRequest& r) { return editor->addPreNode(r); }},
        {QStringLiteral("basic/item_node/w/update_node.do"),
         [editor](const RecordedRequest& r) { return editor->updateNode(r); }},
        {QStringLiteral("basic/item_node/w/toggle_order.do"),
         [editor](const RecordedRequest& r) { return editor->toggleOrder(r); }},
        {QStringLiteral("basic/item_node/w/connect_assemble.do"),
         [editor](const RecordedRequest& r) { return editor->connectAssemble(r); }},
        {QStringLiteral("basic/item_node/w/connect_change.do"),
         [editor](const RecordedRequest& r) { return editor->connectChange(r); }},
        {QStringLiteral("basic/item_node/w/hide_predecessors.do"),
         [editor](const RecordedRequest& r) { return editor->setHidden(r, true); }},
        {QStringLiteral("basic/item_node/w/restore_predecessors.do"),
         [editor](const RecordedRequest& r) { return editor->setHidden(r, false); }},
        {QStringLiteral("basic/item_node/w/delete_node.do"),
         [editor](const RecordedRequest& r) { return editor->deleteNode(r); }},
        {QStringLiteral("basic/item_node/w/general_to_self.do"),
         [editor](const RecordedRequest& r) { return editor->generalToSelf(r); }},
        {QStringLiteral("basic/item_node/w/copy_nodes.do"),
         [editor](const RecordedRequest& r) { return editor->copyNodes(r); }},
        {QStringLiteral("basic/item_node/w/replace_pre_purchase_node.ajax"),
         [editor](const RecordedRequest& r) { return editor->replacePurchase(r); }},
    };
    for (const auto& [path, handler] : writes) {
        server.route(path, [handler](const RecordedRequest& r) {
            try {
                return handler(r);
            } catch (const std::exception& e) {
                // A malformed write is the server's refusal, not a crash of the demo.
                return FakeReply::failure(QStringLiteral("请求无效：") + QString::fromUtf8(e.what()));
            }
        });
    }
    server.route(QStringLiteral("biz/stock/r/load_stocks.ajax"), load(true));
    server.route(QStringLiteral("biz/stock/r/load_stock_summary.ajax"), [catalog](const RecordedRequest& r) {
        std::lock_guard lock(catalog->mutex());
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
    return [catalog](const QString& nodeId, const Decimal& amount, bool bad) {
        return catalog->moveStock(nodeId, amount, bad);
    };
}
