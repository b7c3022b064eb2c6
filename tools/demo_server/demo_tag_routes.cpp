#include "demo_tag_routes.h"

#include "demo_data_path.h"
#include "fake_mes_server.h"
#include "utils/json_reader.h"

#include <QFile>
#include <QStringList>
#include <memory>
#include <mutex>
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
    DemoTagStore(JsonArray tags, JsonArray stocks) : _tags(std::move(tags)), _stocks(std::move(stocks)) {}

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

    int updateShelf(const QStringList& tagIds, const QString& shelfId) {
        std::lock_guard lock(_mutex);
        int changed = 0;
        for (const QString& id : tagIds) {
            if (JsonValue* tag = byId(id)) {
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

    // The stock rows from the node along their next nodes to the finished product.
    JsonArray stockPath(const QString& itemId, const QString& nodeId) const {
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

    std::mutex _mutex;
    JsonArray _tags;
    const JsonArray _stocks;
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

}  // namespace

void installDemoTagRoutes(FakeMesServer& server, const QString& tagsFile, const QString& stockFile) {
    const JsonObject stock = demoTagReadFile(stockFile);
    JsonArray tags = stock.value(u"tags").toArray();
    const JsonObject extra = demoTagReadFile(tagsFile);
    for (const JsonValue& tag : extra.value(u"tags").toArray())
        tags.append(tag);
    auto store = std::make_shared<DemoTagStore>(std::move(tags), stock.value(u"stocks").toArray());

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
        const QStringList shelfIds = demoTagList(r, QStringLiteral("shelfIds"));
        const int changed = store->updateShelf(demoTagList(r, QStringLiteral("tagIds")),
                                               shelfIds.isEmpty() ? QString() : shelfIds.first());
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
}
