#include "demo_reconciliation_routes.h"

#include "fake_mes_server.h"
#include "utils/json_value.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString demoReconciliationLargeArea = QStringLiteral("T1xFa01");
const QString demoReconciliationOtherArea = QStringLiteral("T1xFa02");
const QString demoReconciliationUnit = QStringLiteral("T1xUn01");
constexpr int demoReconciliationRunningReads = 3;
constexpr int demoReconciliationLargeAreaGroups = 30;

QString demoReconciliationText(const JsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isNumber())
        return value.toNumber().text();
    return {};
}

qint64 demoReconciliationWhole(const JsonValue& value, qint64 fallback) {
    if (value.isNumber())
        return value.toNumber().toInt();
    bool ok = false;
    const qint64 parsed = demoReconciliationText(value).toLongLong(&ok);
    return ok ? parsed : fallback;
}

JsonValue demoReconciliationBody(const RecordedRequest& request) {
    if (request.body.isEmpty())
        return {};
    try {
        return request.json();
    } catch (const std::exception&) {
        return {};
    }
}

QString demoReconciliationNow() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Names of the demo tenants' managed areas; others go out without a name.
QString demoReconciliationManagedAreaName(const QString& id) {
    if (id == u"T1xMg01" || id == u"T2xMg01")
        return QStringLiteral("一车间");
    return {};
}

// One anomaly group with the tags it counts.
struct DemoReconciliationGroup {
    JsonObject json;
    JsonArray tags;
    bool settlesOnRecheck = false;
};

// A lot on the board: the tags of one node and batch and where they lie.
struct DemoReconciliationLot {
    QString areaId;
    JsonObject firstTag;
    JsonArray tags;
    double amount = 0;
    std::vector<JsonObject> locations;  // shelf by shelf, in board order
};

JsonObject demoReconciliationLocation(const QString& areaId, const QString& shelfId, const QString& shelfName,
                                      double amount, qint64 tagCount) {
    return {{QStringLiteral("factoryAreaId"), areaId.isEmpty() ? JsonValue() : JsonValue(areaId)},
            {QStringLiteral("shelfId"), JsonValue(shelfId)},
            {QStringLiteral("shelfName"), JsonValue(shelfName)},
            {QStringLiteral("amount"), JsonValue(amount)},
            {QStringLiteral("tagCount"), JsonValue(tagCount)}};
}

// A tag as the reconciliation lists it: numbered, with its unit and shelf name.
JsonObject demoReconciliationTag(JsonObject tag, const QString& shelfName) {
    const QString id = demoReconciliationText(tag.value(u"id"));
    if (tag.value(u"tagNo").isNull())
        tag.insert(QStringLiteral("tagNo"), JsonValue(QStringLiteral("04") + id.right(8).toUpper()));
    if (tag.value(u"cardNo").isNull())
        tag.insert(QStringLiteral("cardNo"), tag.value(u"tagNo"));
    if (tag.value(u"unitId").isNull())
        tag.insert(QStringLiteral("unitId"), JsonValue(demoReconciliationUnit));
    if (tag.value(u"realAmount").isNull())
        tag.insert(QStringLiteral("realAmount"), tag.value(u"number"));
    if (tag.value(u"tagStatusType").isNull())
        tag.insert(QStringLiteral("tagStatusType"), JsonValue(QStringLiteral("STOCK")));
    if (!shelfName.isEmpty())
        tag.insert(QStringLiteral("shelfName"), JsonValue(shelfName));
    return tag;
}

// A group of node and batch whose node books `nodeAmount` against the tags' amount.
DemoReconciliationGroup demoReconciliationGroup(int index, const JsonObject& firstTag, JsonArray tags,
                                                double tagAmount, double nodeAmount,
                                                std::vector<JsonObject> locations, double unlocatedAmount,
                                                qint64 unlocatedTags) {
    const auto field = [&firstTag](QStringView key) { return firstTag.value(key); };
    JsonObject g;
    g.insert(QStringLiteral("id"), JsonValue(QStringLiteral("T1xRg%1").arg(index, 3, 10, QLatin1Char('0'))));
    g.insert(QStringLiteral("nodeId"), field(u"nodeId"));
    g.insert(QStringLiteral("batchId"), field(u"batchId"));
    g.insert(QStringLiteral("batchCode"), field(u"batchCode"));
    g.insert(QStringLiteral("defaultBatch"),
             JsonValue(field(u"defaultBatch").isBool() && field(u"defaultBatch").toBool()));
    g.insert(QStringLiteral("belongItemId"), field(u"belongItemId"));
    g.insert(QStringLiteral("nodeName"), field(u"nodeName"));
    g.insert(QStringLiteral("nodeType"),
             field(u"nodeType").isNull() ? JsonValue(QStringLiteral("Production")) : field(u"nodeType"));
    g.insert(QStringLiteral("partName"), field(u"partName"));
    g.insert(QStringLiteral("unitId"),
             field(u"unitId").isNull() ? JsonValue(demoReconciliationUnit) : field(u"unitId"));
    g.insert(QStringLiteral("nodeAmount"), JsonValue(nodeAmount));
    g.insert(QStringLiteral("tagAmount"), JsonValue(tagAmount));
    g.insert(QStringLiteral("differenceAmount"), JsonValue(std::abs(tagAmount - nodeAmount)));
    g.insert(QStringLiteral("unlocatedAmount"), JsonValue(unlocatedAmount));
    g.insert(QStringLiteral("tagCount"), JsonValue(qint64(tags.size())));
    g.insert(QStringLiteral("unlocatedTagCount"), JsonValue(unlocatedTags));
    g.insert(QStringLiteral("anomalyType"), JsonValue(tagAmount > nodeAmount ? QStringLiteral("TAG_CONFLICT")
                                                                             : QStringLiteral("UNCOVERED")));
    g.insert(QStringLiteral("ignored"), JsonValue(false));
    g.insert(QStringLiteral("calculatedAt"), JsonValue(demoReconciliationNow()));
    JsonArray list;
    for (JsonObject& location : locations)
        list.append(JsonValue(std::move(location)));
    g.insert(QStringLiteral("locations"), JsonValue(std::move(list)));
    return {std::move(g), std::move(tags), false};
}

// Tags the board does not show: in another area or without a shelf.
JsonArray demoReconciliationLooseTags(int index, int count, const QString& shelfId, const QString& shelfName,
                                      const JsonObject& lot) {
    JsonArray tags;
    for (int t = 0; t < count; ++t) {
        JsonObject tag = lot;
        tag.insert(QStringLiteral("id"),
                   JsonValue(QStringLiteral("T1xRt%1%2").arg(index, 3, 10, QLatin1Char('0')).arg(t)));
        tag.insert(QStringLiteral("number"), JsonValue(QString::number(6 + 2 * t)));
        tag.insert(QStringLiteral("shelfId"), shelfId.isEmpty() ? JsonValue() : JsonValue(shelfId));
        tags.append(JsonValue(demoReconciliationTag(std::move(tag), shelfName)));
    }
    return tags;
}

JsonObject demoReconciliationLooseLot(int n, const QString& batchCode) {
    return {{QStringLiteral("nodeId"), JsonValue(QStringLiteral("T1xNd0%1").arg(5 + n % 3))},
            {QStringLiteral("nodeName"), JsonValue(QStringList{QStringLiteral("喷涂"), QStringLiteral("包装"),
                                                               QStringLiteral("外购件")}[n % 3])},
            {QStringLiteral("nodeType"),
             JsonValue(n % 3 == 2 ? QStringLiteral("Purchase") : QStringLiteral("Production"))},
            {QStringLiteral("partName"), JsonValue(QStringLiteral("支架"))},
            {QStringLiteral("batchId"), JsonValue(QStringLiteral("T1xBtR%1").arg(n))},
            {QStringLiteral("batchCode"), JsonValue(batchCode)},
            {QStringLiteral("belongItemId"), JsonValue(QStringLiteral("T1xIt0%1").arg(1 + n % 3))}};
}

class DemoReconciliationModel {
public:
    explicit DemoReconciliationModel(DemoBoardShelfReader shelves) : _shelves(std::move(shelves)) {}

    std::optional<JsonObject> start(const QStringList& managedAreaIds) {
        QMutexLocker lock(&_mutex);
        JsonArray areas;
        for (const QString& id : managedAreaIds)
            areas.append(JsonValue(
                JsonObject{{QStringLiteral("id"), JsonValue(id)},
                           {QStringLiteral("name"), JsonValue(demoReconciliationManagedAreaName(id))}}));
        _groups.clear();
        _reads = 0;
        JsonObject task{{QStringLiteral("id"), JsonValue(QStringLiteral("T1xRc%1").arg(++_taskNo))},
                        {QStringLiteral("status"), JsonValue(QStringLiteral("RUNNING"))},
                        {QStringLiteral("startTime"), JsonValue(demoReconciliationNow())},
                        {QStringLiteral("finishTime"), JsonValue()},
                        {QStringLiteral("totalGroups"), JsonValue(qint64(120))},
                        {QStringLiteral("processedGroups"), JsonValue(qint64(0))},
                        {QStringLiteral("anomalyGroups"), JsonValue(qint64(0))},
                        {QStringLiteral("managedAreas"), JsonValue(std::move(areas))}};
        _task = task;
        return task;
    }

    std::optional<JsonObject> latest() const {
        QMutexLocker lock(&_mutex);
        return _task;
    }

    // Reads the task; a running one moves on and completes at the third read. The flag
    // tells whether this read completed it.
    std::optional<std::pair<JsonObject, bool>> read(const QString& taskId) {
        QMutexLocker lock(&_mutex);
        if (!_isTask(taskId))
            return std::nullopt;
        bool completed = false;
        if (demoReconciliationText(_task->value(u"status")) == u"RUNNING") {
            ++_reads;
            const qint64 total = demoReconciliationWhole(_task->value(u"totalGroups"), 0);
            _task->insert(QStringLiteral("processedGroups"),
                          JsonValue(std::min(total, total * _reads / (demoReconciliationRunningReads + 1))));
            if (_reads >= demoReconciliationRunningReads) {
                _complete();
                completed = true;
            }
        }
        return std::pair{*_task, completed};
    }

    std::optional<JsonObject> groupPage(const QString& taskId, const QString& reasonCode, bool ignoredOnly,
                                        qint64 page, qint64 pageSize) const {
        QMutexLocker lock(&_mutex);
        if (!_isTask(taskId))
            return std::nullopt;
        std::vector<JsonObject> matched;
        for (const DemoReconciliationGroup& group : _groups) {
            const bool ignored = group.json.value(u"ignored").toBool();
            if (ignoredOnly
                    ? ignored
                    : !ignored && demoReconciliationText(group.json.value(u"anomalyType")) == reasonCode)
                matched.push_back(group.json);
        }
        return _page(matched, page, pageSize);
    }

    JsonArray canvasGroups(const QString& taskId, const QString& areaId) const {
        QMutexLocker lock(&_mutex);
        JsonArray out;
        if (!_isTask(taskId))
            return out;
        for (const DemoReconciliationGroup& group : _groups) {
            if (group.json.value(u"ignored").toBool())
                continue;
            const JsonArray locations = group.json.value(u"locations").toArray();
            const bool here = std::any_of(locations.begin(), locations.end(), [&areaId](const JsonValue& l) {
                return demoReconciliationText(l[u"factoryAreaId"]) == areaId;
            });
            if (here)
                out.append(JsonValue(group.json));
        }
        return out;
    }

    std::optional<JsonObject> tagPage(const QString& taskId, const QString& key, qint64 page,
                                      qint64 pageSize) const {
        QMutexLocker lock(&_mutex);
        const DemoReconciliationGroup* group = _find(taskId, key);
        if (!group)
            return std::nullopt;
        std::vector<JsonObject> tags;
        for (const JsonValue& tag : group->tags)
            tags.push_back(tag.toObject());
        return _page(tags, page, pageSize);
    }

    std::optional<JsonObject> setIgnored(const QString& taskId, const QString& key, bool ignored) {
        QMutexLocker lock(&_mutex);
        DemoReconciliationGroup* group = _find(taskId, key);
        if (!group)
            return std::nullopt;
        group->json.insert(QStringLiteral("ignored"), JsonValue(ignored));
        group->json.insert(QStringLiteral("ignoredUserId"),
                           ignored ? JsonValue(QStringLiteral("u-demo-0001")) : JsonValue());
        group->json.insert(QStringLiteral("ignoredTime"),
                           ignored ? JsonValue(demoReconciliationNow()) : JsonValue());
        return group->json;
    }

    // The recomputed group, a null value when it settled, none when unknown.
    std::optional<JsonValue> recheck(const QString& taskId, const QString& key) {
        QMutexLocker lock(&_mutex);
        DemoReconciliationGroup* group = _find(taskId, key);
        if (!group)
            return std::nullopt;
        if (group->settlesOnRecheck) {
            _groups.erase(_groups.begin() + (group - _groups.data()));
            _task->insert(QStringLiteral("anomalyGroups"), JsonValue(qint64(_groups.size())));
            return JsonValue();
        }
        group->json.insert(QStringLiteral("calculatedAt"), JsonValue(demoReconciliationNow()));
        return JsonValue(group->json);
    }

    std::optional<JsonObject> recheckAll(const QString& taskId) {
        QMutexLocker lock(&_mutex);
        if (!_isTask(taskId) || demoReconciliationText(_task->value(u"status")) != u"COMPLETED")
            return std::nullopt;
        for (DemoReconciliationGroup& group : _groups)
            group.json.insert(QStringLiteral("calculatedAt"), JsonValue(demoReconciliationNow()));
        _task->insert(QStringLiteral("finishTime"), JsonValue(demoReconciliationNow()));
        return _task;
    }

    bool abandon(const QString& taskId) {
        QMutexLocker lock(&_mutex);
        if (!_isTask(taskId))
            return false;
        _task.reset();
        _groups.clear();
        return true;
    }

private:
    bool _isTask(const QString& taskId) const {
        return _task && demoReconciliationText(_task->value(u"id")) == taskId;
    }

    DemoReconciliationGroup* _find(const QString& taskId, const QString& key) {
        if (!_isTask(taskId))
            return nullptr;
        for (DemoReconciliationGroup& group : _groups) {
            if (demoReconciliationText(group.json.value(u"nodeId")) + u"::" +
                    demoReconciliationText(group.json.value(u"batchId")) ==
                key)
                return &group;
        }
        return nullptr;
    }
    const DemoReconciliationGroup* _find(const QString& taskId, const QString& key) const {
        return const_cast<DemoReconciliationModel*>(this)->_find(taskId, key);
    }

    static JsonObject _page(const std::vector<JsonObject>& items, qint64 page, qint64 pageSize) {
        const qint64 size = std::max<qint64>(pageSize, 1);
        const qint64 begin = (std::max<qint64>(page, 1) - 1) * size;
        JsonArray list;
        for (qint64 i = begin; i < std::min<qint64>(qint64(items.size()), begin + size); ++i)
            list.append(JsonValue(items[size_t(i)]));
        return {{QStringLiteral("dataList"), JsonValue(std::move(list))},
                {QStringLiteral("page"), JsonValue(std::max<qint64>(page, 1))},
                {QStringLiteral("total"), JsonValue(qint64(items.size()))}};
    }

    // Compares the lots on the shelves with made-up node amounts: every lot of the large
    // area up to 30, three of other boards, four lying only in the other area, three
    // without a shelf.
    void _complete() {
        std::map<QString, DemoReconciliationLot> lots;
        for (const auto& [areaId, shelf] :
             _shelves ? _shelves() : std::vector<std::pair<QString, JsonObject>>{}) {
            const QString shelfId = demoReconciliationText(shelf.value(u"id"));
            const QString shelfName = demoReconciliationText(shelf.value(u"name"));
            for (const JsonValue& value : shelf.value(u"tagList").toArray()) {
                const JsonObject tag = value.toObject();
                const QString nodeId = demoReconciliationText(tag.value(u"nodeId"));
                if (nodeId.isEmpty())
                    continue;
                DemoReconciliationLot& lot =
                    lots[nodeId + u"::" + demoReconciliationText(tag.value(u"batchId"))];
                if (lot.tags.isEmpty()) {
                    lot.areaId = areaId;
                    lot.firstTag = tag;
                }
                const double number = demoReconciliationText(tag.value(u"number")).toDouble();
                lot.amount += number;
                lot.tags.append(JsonValue(demoReconciliationTag(tag, shelfName)));
                const auto at =
                    std::find_if(lot.locations.begin(), lot.locations.end(), [&](const JsonObject& l) {
                        return demoReconciliationText(l.value(u"shelfId")) == shelfId;
                    });
                if (at == lot.locations.end()) {
                    lot.locations.push_back(
                        demoReconciliationLocation(areaId, shelfId, shelfName, number, 1));
                } else {
                    at->insert(QStringLiteral("amount"),
                               JsonValue(at->value(u"amount").toNumber().toDouble() + number));
                    at->insert(QStringLiteral("tagCount"),
                               JsonValue(demoReconciliationWhole(at->value(u"tagCount"), 0) + 1));
                }
            }
        }
        _groups.clear();
        int index = 0;
        int large = 0;
        int others = 0;
        for (auto& [key, lot] : lots) {
            const bool inLarge = lot.areaId == demoReconciliationLargeArea;
            if (inLarge ? large >= demoReconciliationLargeAreaGroups : others >= 3)
                continue;
            (inLarge ? large : others)++;
            const double delta = 3 + index % 7;
            const double node = index % 2 == 0 ? std::max(0.0, lot.amount - delta) : lot.amount + delta;
            _groups.push_back(demoReconciliationGroup(index++, lot.firstTag, lot.tags, lot.amount, node,
                                                      lot.locations, 0, 0));
        }
        for (int n = 0; n < 4; ++n) {
            const QString shelfId = QStringLiteral("T1xSh8%1").arg(n);
            const QString shelfName = QStringLiteral("C%1-1").arg(n + 1);
            const JsonObject lot = demoReconciliationLooseLot(n, QStringLiteral("B27%1").arg(n));
            JsonArray tags = demoReconciliationLooseTags(index, 2 + n % 2, shelfId, shelfName, lot);
            double amount = 0;
            for (const JsonValue& tag : tags)
                amount += demoReconciliationText(tag[u"number"]).toDouble();
            std::vector<JsonObject> locations{demoReconciliationLocation(demoReconciliationOtherArea, shelfId,
                                                                         shelfName, amount, tags.size())};
            const double node = n % 2 == 0 ? amount - 4 : amount + 9;
            _groups.push_back(demoReconciliationGroup(index++, lot, std::move(tags), amount, node,
                                                      std::move(locations), 0, 0));
        }
        for (int n = 0; n < 3; ++n) {
            // One conflict of unshelved tags, one shortage of unshelved tags, one with no tag.
            const JsonObject lot = demoReconciliationLooseLot(4 + n, QStringLiteral("B28%1").arg(n));
            JsonArray tags = n == 2 ? JsonArray() : demoReconciliationLooseTags(index, 2, {}, {}, lot);
            double amount = 0;
            for (const JsonValue& tag : tags)
                amount += demoReconciliationText(tag[u"number"]).toDouble();
            const double node = n == 0 ? amount - 5 : amount + 12;
            const qint64 count = tags.size();
            _groups.push_back(
                demoReconciliationGroup(index++, lot, std::move(tags), amount, node, {}, amount, count));
        }
        // Every fourth group of a kind settles when it is rechecked.
        std::map<QString, int> kinds;
        for (DemoReconciliationGroup& group : _groups)
            group.settlesOnRecheck =
                kinds[demoReconciliationText(group.json.value(u"anomalyType"))]++ % 4 == 3;
        _task->insert(QStringLiteral("status"), JsonValue(QStringLiteral("COMPLETED")));
        _task->insert(QStringLiteral("processedGroups"), _task->value(u"totalGroups"));
        _task->insert(QStringLiteral("anomalyGroups"), JsonValue(qint64(_groups.size())));
        _task->insert(QStringLiteral("finishTime"), JsonValue(demoReconciliationNow()));
    }

    mutable QMutex _mutex;
    DemoBoardShelfReader _shelves;
    std::optional<JsonObject> _task;
    std::vector<DemoReconciliationGroup> _groups;
    int _reads = 0;
    int _taskNo = 0;
};

QString demoReconciliationKey(const JsonValue& body) {
    return demoReconciliationText(body[u"nodeId"]) + u"::" + demoReconciliationText(body[u"batchId"]);
}

JsonObject demoReconciliationScope(const QString& taskId) {
    return {{QStringLiteral("taskId"), JsonValue(taskId)}};
}

}  // namespace

void installDemoReconciliationRoutes(FakeMesServer& server, DemoBoardShelfReader shelves,
                                     DemoBoardEventPost post) {
    auto model = std::make_shared<DemoReconciliationModel>(std::move(shelves));
    const QString topic = QStringLiteral("tag-reconciliation");
    const QString changed = QStringLiteral("status.changed");
    const auto unknownTask = [] { return FakeReply::failure(QStringLiteral("核对任务不存在")); };
    const auto unknownGroup = [] { return FakeReply::failure(QStringLiteral("异常组不存在")); };

    server.route(QStringLiteral("biz/machine-status/use_tag_reconciliation/start.do"),
                 [model, post, topic, changed](const RecordedRequest& r) {
                     QStringList ids;
                     const JsonValue body = demoReconciliationBody(r);
                     for (const JsonValue& id : body[u"managedAreaIds"].toArray()) {
                         if (!demoReconciliationText(id).isEmpty())
                             ids.append(demoReconciliationText(id));
                     }
                     if (ids.isEmpty())
                         return FakeReply::failure(QStringLiteral("请选择核对辖区"));
                     const JsonObject task = *model->start(ids);
                     post(topic, changed, demoReconciliationScope(demoReconciliationText(task.value(u"id"))));
                     return FakeReply::success(JsonValue(task));
                 });
    server.route(QStringLiteral("biz/machine-status/r_tag_reconciliation/latest.ajax"),
                 [model](const RecordedRequest&) {
                     const std::optional<JsonObject> task = model->latest();
                     return FakeReply::success(task ? JsonValue(*task) : JsonValue());
                 });
    server.route(QStringLiteral("biz/machine-status/r_tag_reconciliation/task.ajax"),
                 [model, post, topic, changed, unknownTask](const RecordedRequest& r) {
                     const QString taskId = demoReconciliationText(demoReconciliationBody(r)[u"taskId"]);
                     const auto read = model->read(taskId);
                     if (!read)
                         return unknownTask();
                     if (read->second)
                         post(topic, changed, demoReconciliationScope(taskId));
                     return FakeReply::success(JsonValue(read->first));
                 });
    server.route(QStringLiteral("biz/machine-status/r_tag_reconciliation/groups.ajax"),
                 [model, unknownTask](const RecordedRequest& r) {
                     const JsonValue body = demoReconciliationBody(r);
                     const auto page = model->groupPage(
                         demoReconciliationText(body[u"taskId"]), demoReconciliationText(body[u"reasonCode"]),
                         body[u"ignoredOnly"].isBool() && body[u"ignoredOnly"].toBool(),
                         demoReconciliationWhole(body[u"page"], 1),
                         demoReconciliationWhole(body[u"pageSize"], 30));
                     return page ? FakeReply::success(JsonValue(*page)) : unknownTask();
                 });
    server.route(
        QStringLiteral("biz/machine-status/r_tag_reconciliation/canvas_groups.ajax"),
        [model](const RecordedRequest& r) {
            const JsonValue body = demoReconciliationBody(r);
            return FakeReply::success(JsonValue(model->canvasGroups(
                demoReconciliationText(body[u"taskId"]), demoReconciliationText(body[u"factoryAreaId"]))));
        });
    server.route(QStringLiteral("biz/machine-status/r_tag_reconciliation/tags.ajax"),
                 [model, unknownGroup](const RecordedRequest& r) {
                     const JsonValue body = demoReconciliationBody(r);
                     const auto page =
                         model->tagPage(demoReconciliationText(body[u"taskId"]), demoReconciliationKey(body),
                                        demoReconciliationWhole(body[u"page"], 1),
                                        demoReconciliationWhole(body[u"pageSize"], 30));
                     return page ? FakeReply::success(JsonValue(*page)) : unknownGroup();
                 });
    for (const bool ignore : {true, false}) {
        server.route(ignore ? QStringLiteral("biz/machine-status/w_tag_reconciliation/ignore.do")
                            : QStringLiteral("biz/machine-status/w_tag_reconciliation/restore.do"),
                     [model, ignore, unknownGroup](const RecordedRequest& r) {
                         const JsonValue body = demoReconciliationBody(r);
                         const auto group = model->setIgnored(demoReconciliationText(body[u"taskId"]),
                                                              demoReconciliationKey(body), ignore);
                         return group ? FakeReply::success(JsonValue(*group)) : unknownGroup();
                     });
    }
    server.route(QStringLiteral("biz/machine-status/w_tag_reconciliation/recheck.do"),
                 [model, unknownGroup](const RecordedRequest& r) {
                     const JsonValue body = demoReconciliationBody(r);
                     const auto group =
                         model->recheck(demoReconciliationText(body[u"taskId"]), demoReconciliationKey(body));
                     return group ? FakeReply::success(*group) : unknownGroup();
                 });
    server.route(QStringLiteral("biz/machine-status/w_tag_reconciliation/recheck_all.do"),
                 [model, post, topic, changed, unknownTask](const RecordedRequest& r) {
                     const QString taskId = demoReconciliationText(demoReconciliationBody(r)[u"taskId"]);
                     const auto task = model->recheckAll(taskId);
                     if (!task)
                         return unknownTask();
                     post(topic, changed, demoReconciliationScope(taskId));
                     return FakeReply::success(JsonValue(*task));
                 });
    server.route(QStringLiteral("biz/machine-status/use_tag_reconciliation/abandon.do"),
                 [model, post, topic, changed, unknownTask](const RecordedRequest& r) {
                     const QString taskId = demoReconciliationText(demoReconciliationBody(r)[u"taskId"]);
                     if (!model->abandon(taskId))
                         return unknownTask();
                     post(topic, changed, demoReconciliationScope(taskId));
                     return FakeReply::success({}, QStringLiteral("已放弃本次核对"));
                 });
}
