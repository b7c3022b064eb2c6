#include "demo_tag_routes.h"

#include "demo_data_path.h"
#include "demo_product_graphs.h"
#include "fake_mes_server.h"
#include "utils/decimal.h"
#include "utils/json_reader.h"

#include <QFile>
#include <QStringList>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

namespace {

JsonObject demoTagReadFile(const QString& path) {
    QFile file(demoDataPath(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("demo tag data missing: " + path.toStdString());
    return JsonReader::parse(file.readAll()).toObject();
}

QString demoTagText(const JsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

// The request's JSON body; null when it has none or it is no JSON.
JsonValue demoTagBody(const RecordedRequest& request) {
    if (request.body.isEmpty())
        return {};
    try {
        return request.json();
    } catch (const std::exception&) {
        return {};
    }
}

QString demoTagParam(const RecordedRequest& request, const QString& key) {
    const QString query = request.queryValue(key);
    if (!query.isEmpty())
        return query;
    return demoTagText(demoTagBody(request)[key]);
}

QStringList demoTagList(const RecordedRequest& request, const QString& key) {
    QStringList out;
    const JsonValue body = demoTagBody(request);
    for (const JsonValue& value : body[key].toArray())
        out << demoTagText(value);
    return out;
}

// The tags, changed by the handlers on the server's thread.
class DemoTagStore {
public:
    DemoTagStore(JsonArray tags, JsonArray stocks, JsonArray batches)
        : _tags(std::move(tags)), _stocks(std::move(stocks)), _batches(std::move(batches)) {}

    // The tag whose id, tag number or card number is one of the request's.
    JsonValue find(const JsonValue& probe) {
        std::lock_guard lock(_mutex);
        const JsonValue* tag = locate(probe);
        return tag ? *tag : JsonValue();
    }

    // The tag of the probe, or a new one: a blank tag for an unknown card, the next
    // number for a QR request without one.
    JsonValue fetch(const JsonValue& probe) {
        std::lock_guard lock(_mutex);
        if (const JsonValue* tag = locate(probe))
            return *tag;
        JsonObject created = probe.isObject() ? probe.toObject() : JsonObject();
        created.insert(QStringLiteral("id"),
                       JsonValue(QStringLiteral("tag-n%1").arg(++_created, 3, 10, QLatin1Char('0'))));
        if (demoTagText(created.value(u"tagNo")).isEmpty()) {
            created.insert(QStringLiteral("tagType"), JsonValue(QStringLiteral("QR")));
            created.insert(QStringLiteral("tagNo"),
                           JsonValue(QStringLiteral("QR9%1").arg(_created, 5, 10, QLatin1Char('0'))));
        }
        created.insert(QStringLiteral("sts"), JsonValue(QStringLiteral("Y")));
        _tags.append(JsonValue(created));
        return JsonValue(std::move(created));
    }

    // Stores each tag over the one with its id (or card), keeping fields it does not send.
    JsonValue save(const JsonArray& tags) {
        std::lock_guard lock(_mutex);
        JsonValue first;
        for (const JsonValue& tag : tags) {
            if (!tag.isObject())
                continue;
            JsonValue* stored = locate(tag);
            if (!stored) {
                JsonObject created = tag.toObject();
                if (demoTagText(created.value(u"id")).isEmpty())
                    created.insert(QStringLiteral("id"), JsonValue(QStringLiteral("tag-n%1").arg(
                                                             ++_created, 3, 10, QLatin1Char('0'))));
                _tags.append(JsonValue(std::move(created)));
                stored = &_tags[_tags.size() - 1];
            } else {
                for (const auto& [key, value] : tag.toObject())
                    stored->mutableObject().insert(key, value);
            }
            if (first.isNull())
                first = *stored;
        }
        return first;
    }

    // Clears what the tag is bound to; the card itself stays.
    bool reset(const QString& id) {
        std::lock_guard lock(_mutex);
        JsonValue* tag = byId(id);
        if (!tag)
            return false;
        JsonObject blank;
        for (const QString& key : {QStringLiteral("id"), QStringLiteral("tagType"), QStringLiteral("tagNo"),
                                   QStringLiteral("cardNo"), QStringLiteral("sts")})
            blank.insert(key, (*tag)[key]);
        blank.insert(QStringLiteral("defaultBatch"), JsonValue(false));
        *tag = JsonValue(std::move(blank));
        return true;
    }

    // -1 when the shelf ids do not pair with the tags.
    int updateShelf(const QStringList& tagIds, const QStringList& shelfIds) {
        if (tagIds.isEmpty() || (shelfIds.size() != 1 && shelfIds.size() != tagIds.size()))
            return -1;
        std::lock_guard lock(_mutex);
        int changed = 0;
        for (qsizetype i = 0; i < tagIds.size(); ++i) {
            const QString& shelfId = shelfIds.size() == 1 ? shelfIds.first() : shelfIds[i];
            if (JsonValue* tag = byId(tagIds[i])) {
                tag->mutableObject().insert(QStringLiteral("shelfId"),
                                            shelfId.isEmpty() ? JsonValue() : JsonValue(shelfId));
                ++changed;
            }
        }
        return changed;
    }

    // Refuses a change made against values the tag no longer has.
    QString updateQuantity(const JsonValue& body) {
        std::lock_guard lock(_mutex);
        JsonValue* tag = byId(demoTagText(body[u"tagId"]));
        if (!tag)
            return QStringLiteral("标签不存在");
        if (demoTagText((*tag)[u"number"]) != demoTagText(body[u"expectedNumber"]) ||
            demoTagText((*tag)[u"unitId"]) != demoTagText(body[u"expectedUnitId"]))
            return QStringLiteral("标签数量已变化，请重新读取");
        tag->mutableObject().insert(QStringLiteral("number"), body[u"number"]);
        tag->mutableObject().insert(QStringLiteral("unitId"), body[u"unitId"]);
        tag->mutableObject().insert(QStringLiteral("realAmount"), body[u"number"]);
        return QString();
    }

    // The stock rows that feed the node (their next node is it).
    JsonArray children(const QString& nodeId) const {
        std::lock_guard lock(_mutex);
        JsonArray out;
        for (const JsonValue& stock : _stocks) {
            if (!nodeId.isEmpty() && demoTagText(stock[u"nextNodeId"]) == nodeId)
                out.append(stock);
        }
        return out;
    }

    // Books a customer shipment or return on the stock of each line's node: shipments are
    // stored negative and may not take more than the node holds. All lines or none.
    QString sendOrders(const JsonValue& body) {
        const JsonArray lines = body[u"allocationList"].toArray();
        if (demoTagText(body[u"customerId"]).isEmpty())
            return QStringLiteral("请选择客户");
        if (lines.isEmpty())
            return QStringLiteral("没有可保存的明细");
        std::lock_guard lock(_mutex);
        std::vector<std::pair<JsonValue*, Decimal>> booked;
        for (const JsonValue& line : lines) {
            JsonValue* stock = stockById(demoTagText(line[u"nodeId"]));
            // The forms send the typed quantity; its base amount only when they know it.
            std::optional<Decimal> amount = demoTagDecimal(line[u"realAmount"]);
            if (!amount)
                amount = demoTagDecimal(line[u"number"]);
            const QString type = demoTagText(line[u"allocType"]);
            // An order line left without a quantity ships nothing.
            if (stock && !amount && type == u"CO" && lines.size() > 1)
                continue;
            if (!stock || !amount || amount->isZero() || (type != u"CO" && type != u"ROT"))
                return QStringLiteral("明细数据无效");
            // A node on two lines books both against what it holds.
            Decimal held = demoTagDecimal((*stock)[u"stockAmount"]).value_or(Decimal());
            for (const auto& [bookedStock, bookedAmount] : booked) {
                if (bookedStock == stock)
                    held = bookedAmount;
            }
            if (type == u"CO" && (*amount > Decimal() || held + *amount < Decimal()))
                return QStringLiteral("库存不足");
            booked.emplace_back(stock, held + *amount);
        }
        for (auto& [stock, amount] : booked)
            stock->mutableObject().insert(QStringLiteral("stockAmount"), JsonValue(amount.toString()));
        return QString();
    }

    // The batches made at one of the nodes whose code or manual number holds the keyword.
    JsonArray routeCandidates(const JsonValue& body) const {
        QStringList nodeIds;
        for (const JsonValue& id : body[u"nodeIds"].toArray())
            nodeIds << demoTagText(id);
        const QString keyword = demoTagText(body[u"keyword"]).trimmed();
        const bool customerOnly =
            body[u"customerMaterialOnly"].isBool() && body[u"customerMaterialOnly"].toBool();
        const qsizetype limit = body[u"limit"].isNumber() ? qsizetype(body[u"limit"].toNumber().toInt()) : 20;
        JsonArray out;
        for (const JsonValue& batch : _batches) {
            if (out.size() >= limit)
                break;
            if (!nodeIds.contains(demoTagText(batch[u"eventNodeId"])))
                continue;
            if (customerOnly && !(batch[u"hasCustomerMaterialInbound"].isBool() &&
                                  batch[u"hasCustomerMaterialInbound"].toBool()))
                continue;
            if (keyword.isEmpty() || demoTagText(batch[u"code"]).contains(keyword, Qt::CaseInsensitive) ||
                demoTagText(batch[u"manualNo"]).contains(keyword, Qt::CaseInsensitive))
                out.append(batch);
        }
        return out;
    }

    // The stock rows from the node along their next nodes to the finished product.
    JsonArray stockPath(const QString& itemId, const QString& nodeId) const {
        std::lock_guard lock(_mutex);
        JsonArray path;
        QString current = nodeId;
        QStringList seen;
        while (!current.isEmpty() && !seen.contains(current)) {
            seen << current;
            const JsonValue* row = nullptr;
            for (const JsonValue& stock : _stocks) {
                if (demoTagText(stock[u"id"]) == current)
                    row = &stock;
            }
            if (!row || (!itemId.isEmpty() && !demoTagText((*row)[u"itemId"]).isEmpty() &&
                         demoTagText((*row)[u"itemId"]) != itemId))
                break;
            path.append(*row);
            current = demoTagText((*row)[u"nextNodeId"]);
        }
        return path;
    }

private:
    static std::optional<Decimal> demoTagDecimal(const JsonValue& value) {
        if (value.isNumber())
            return Decimal::fromDouble(value.toNumber().toDouble());
        return Decimal::tryParse(demoTagText(value));
    }

    JsonValue* stockById(const QString& id) {
        for (JsonValue& stock : _stocks) {
            if (!id.isEmpty() && demoTagText(stock[u"id"]) == id)
                return &stock;
        }
        return nullptr;
    }

    JsonValue* byId(const QString& id) {
        for (JsonValue& tag : _tags) {
            if (!id.isEmpty() && demoTagText(tag[u"id"]) == id)
                return &tag;
        }
        return nullptr;
    }

    JsonValue* locate(const JsonValue& probe) {
        for (const char16_t* key : {u"id", u"tagNo", u"cardNo"}) {
            const QString wanted = demoTagText(probe[QStringView(key)]);
            if (wanted.isEmpty())
                continue;
            for (JsonValue& tag : _tags) {
                for (const char16_t* field : {u"id", u"tagNo", u"cardNo"}) {
                    if (demoTagText(tag[QStringView(field)]).compare(wanted, Qt::CaseInsensitive) == 0)
                        return &tag;
                }
            }
        }
        return nullptr;
    }

    mutable std::mutex _mutex;
    JsonArray _tags;
    JsonArray _stocks;
    const JsonArray _batches;
    int _created = 0;
};

// The probe of a read: the JSON body, else the query's keys.
JsonValue demoTagProbe(const RecordedRequest& request) {
    JsonValue body = demoTagBody(request);
    if (body.isObject())
        return body;
    JsonObject probe;
    for (const QString& key : {QStringLiteral("id"), QStringLiteral("tagNo"), QStringLiteral("cardNo")}) {
        const QString value = request.queryValue(key);
        if (!value.isEmpty())
            probe.insert(key, JsonValue(value));
    }
    return JsonValue(std::move(probe));
}

// The workbench's tasks sit on the product graph's nodes: their materials are the nodes
// that lead into them there. Read once.
JsonArray demoGraphChildren(const QString& nodeId) {
    static const std::map<QString, JsonArray> byNext = [] {
        std::map<QString, JsonArray> out;
        std::set<QString> seen;
        for (const DemoProductGraph& product : demoProductGraphs()) {
            for (const std::vector<JsonObject>& path : product.paths) {
                for (const JsonObject& node : path) {
                    const QString next = demoTagText(node.value(u"nextNodeId"));
                    const QString id = demoTagText(node.value(u"id"));
                    if (next.isEmpty() || !seen.insert(next + u'/' + id).second)
                        continue;
                    out[next].append(JsonValue(node));
                }
            }
        }
        return out;
    }();
    const auto found = byNext.find(nodeId);
    return found == byNext.end() ? JsonArray() : found->second;
}

}  // namespace

DemoTagShelfMove installDemoTagRoutes(FakeMesServer& server, const QString& tagsFile,
                                      const QString& stockFile) {
    const JsonObject stock = demoTagReadFile(stockFile);
    JsonArray tags = stock.value(u"tags").toArray();
    const JsonObject extra = demoTagReadFile(tagsFile);
    for (const JsonValue& tag : extra.value(u"tags").toArray())
        tags.append(tag);
    JsonArray batches = stock.value(u"batches").toArray();
    for (const JsonValue& batch : extra.value(u"batches").toArray())
        batches.append(batch);
    auto store =
        std::make_shared<DemoTagStore>(std::move(tags), stock.value(u"stocks").toArray(), std::move(batches));

    server.route(QStringLiteral("biz/tag/r/load.ajax"), [store](const RecordedRequest& r) {
        return FakeReply::success(store->find(demoTagProbe(r)));
    });
    server.route(QStringLiteral("biz/tag/r/fetch.ajax"), [store](const RecordedRequest& r) {
        return FakeReply::success(store->fetch(demoTagProbe(r)));
    });
    server.route(QStringLiteral("biz/tag/w/save.do"), [store](const RecordedRequest& r) {
        const JsonValue saved = store->save(demoTagBody(r)[u"tagList"].toArray());
        return saved.isNull() ? FakeReply::failure(QStringLiteral("没有可保存的标签"))
                              : FakeReply::success(saved, QStringLiteral("保存成功"));
    });
    server.route(QStringLiteral("biz/tag/w/reset.do"), [store](const RecordedRequest& r) {
        return store->reset(demoTagParam(r, QStringLiteral("tagId")))
                   ? FakeReply::success({}, QStringLiteral("标签已重置"))
                   : FakeReply::failure(QStringLiteral("标签不存在"));
    });
    server.route(QStringLiteral("biz/tag/w/update_shelf.do"), [store](const RecordedRequest& r) {
        const int changed = store->updateShelf(demoTagList(r, QStringLiteral("tagIds")),
                                               demoTagList(r, QStringLiteral("shelfIds")));
        if (changed < 0)
            return FakeReply::failure(QStringLiteral("标签与库位数据无效"));
        return changed > 0 ? FakeReply::success({}, QStringLiteral("库位已更新"))
                           : FakeReply::failure(QStringLiteral("标签不存在"));
    });
    server.route(QStringLiteral("biz/tag/w/update_quantity.do"), [store](const RecordedRequest& r) {
        const QString refusal = store->updateQuantity(demoTagBody(r));
        return refusal.isEmpty() ? FakeReply::success({}, QStringLiteral("数量已更新"))
                                 : FakeReply::failure(refusal);
    });
    server.route(QStringLiteral("biz/stock/r/load_stock_path.ajax"), [store](const RecordedRequest& r) {
        return FakeReply::success(JsonValue(store->stockPath(demoTagParam(r, QStringLiteral("itemId")),
                                                             demoTagParam(r, QStringLiteral("nodeId")))));
    });
    server.route(QStringLiteral("biz/benches/r/select_children.ajax"), [store](const RecordedRequest& r) {
        const QString nodeId = demoTagParam(r, QStringLiteral("nodeId"));
        JsonArray children = store->children(nodeId);
        if (children.isEmpty())
            children = demoGraphChildren(nodeId);
        return FakeReply::success(JsonValue(std::move(children)));
    });
    server.route(QStringLiteral("biz/allocation/sw/send_orders.do"), [store](const RecordedRequest& r) {
        const QString refusal = store->sendOrders(demoTagBody(r));
        return refusal.isEmpty() ? FakeReply::success({}, QStringLiteral("保存成功"))
                                 : FakeReply::failure(refusal);
    });
    server.route(QStringLiteral("biz/batch/r/select_physical_batch_route_candidates.ajax"),
                 [store](const RecordedRequest& r) {
                     return FakeReply::success(JsonValue(store->routeCandidates(demoTagBody(r))));
                 });
    return [store](const QStringList& tagIds, const QStringList& shelfIds) {
        return store->updateShelf(tagIds, shelfIds);
    };
}
