#include "dao/mat_batch_dao.h"

#include "dao/http_request.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/standard_batch_vo.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

MatBatchDao::Batches matBatchDaoRead(const std::optional<JsonArray>& list) {
    MatBatchDao::Batches out;
    if (!list)
        return out;
    for (const JsonValue& entry : *list) {
        if (entry.isObject())
            out.push_back(std::make_shared<MatBatchVo>(MatBatchVo::fromJson(entry)));
    }
    return out;
}

JsonValue matBatchDaoStrings(const QStringList& values) {
    JsonArray array;
    for (const QString& value : values)
        array.append(JsonValue(value));
    return JsonValue(std::move(array));
}

QCoro::Task<MatBatchDao::Batches> matBatchDaoLoadByIds(DaoRequests requests, QStringList ids) {
    const QString path = QStringLiteral("biz/batch/r/select_by_ids.ajax");
    JsonObject parame{{QStringLiteral("ids"), matBatchDaoStrings(ids)}};
    const std::optional<JsonArray> list = co_await requests.loadListByUrl(path, std::move(parame));
    co_return matBatchDaoRead(list);
}

}  // namespace

QString MatBatchDao::idsKey(const QStringList& sortedIds) {
    QString key;
    for (const QString& id : sortedIds)
        key += QString::number(id.size()) + QLatin1Char(':') + id;
    return key;
}

QFuture<MatBatchDao::Batches> MatBatchDao::selectByIds(const QStringList& ids) {
    QStringList sorted(QSet<QString>(ids.begin(), ids.end()).values());
    std::sort(sorted.begin(), sorted.end());
    if (sorted.isEmpty())
        return readyFuture(Batches());
    const DaoRequests requests = _requests;
    auto request = [requests, sorted]() { return matBatchDaoLoadByIds(requests, sorted); };
    return _inFlight.run(idsKey(sorted), std::move(request));
}

QCoro::Task<std::shared_ptr<MatBatchVo>> MatBatchDao::loadById(QString id) {
    const QStringList ids{id};
    const Batches batches = co_await selectByIds(ids);
    for (const auto& batch : batches) {
        if (batch->id == id)
            co_return batch;
    }
    co_return std::shared_ptr<MatBatchVo>();
}

QCoro::Task<bool> MatBatchDao::hydrateStandardBatchs(Lines lines,
                                                     std::function<bool(const StandardBatchVo&)> where) {
    QStringList ids;
    for (const auto& line : lines) {
        if (line && line->batchId && !line->matBatchVo && (!where || where(*line)))
            ids.append(*line->batchId);
    }
    if (ids.isEmpty())
        co_return false;
    const Batches batches = co_await selectByIds(ids);
    QHash<QString, std::shared_ptr<MatBatchVo>> byId;
    for (const auto& batch : batches) {
        if (batch->id)
            byId.insert(*batch->id, batch);
    }
    bool filled = false;
    for (const auto& line : lines) {
        if (!line || line->matBatchVo || !line->batchId)
            continue;
        if (const auto it = byId.constFind(*line->batchId); it != byId.constEnd()) {
            line->matBatchVo = *it;
            filled = true;
        }
    }
    co_return filled;
}

QCoro::Task<QStringList> MatBatchDao::loadPhysicalBatchRouteNodeIds(QString nodeId) const {
    const QString path = QStringLiteral("biz/batch/r/load_physical_batch_route.ajax");
    JsonObject parame{{QStringLiteral("nodeId"), JsonValue(nodeId)}};
    const std::optional<JsonArray> list = co_await _requests.loadListByUrl(path, std::move(parame));
    QStringList out;
    if (list) {
        for (const JsonValue& entry : *list)
            out.append(entry.isString() ? entry.toString() : httpQueryValueText(entry));
    }
    co_return out;
}

QCoro::Task<MatBatchDao::Batches> MatBatchDao::routeCandidates(QStringList nodeIds, QString keyword,
                                                               bool customerMaterialOnly) const {
    JsonObject body{{QStringLiteral("nodeIds"), matBatchDaoStrings(nodeIds)},
                    {QStringLiteral("keyword"), JsonValue(keyword)},
                    {QStringLiteral("customerMaterialOnly"), JsonValue(customerMaterialOnly)},
                    {QStringLiteral("limit"), JsonValue(20)}};
    const QString path = QStringLiteral("biz/batch/r/select_physical_batch_route_candidates.ajax");
    const std::optional<JsonArray> list = co_await _requests.loadList(path, JsonValue(std::move(body)));
    co_return matBatchDaoRead(list);
}

QCoro::Task<MatBatchDao::Batches> MatBatchDao::selectPhysicalBatchRouteCandidates(QStringList nodeIds,
                                                                                  QString keyword) const {
    return routeCandidates(std::move(nodeIds), std::move(keyword), false);
}

QCoro::Task<MatBatchDao::Batches> MatBatchDao::selectCustomerMaterialPhysicalBatchRouteCandidates(
    QStringList nodeIds, QString keyword) const {
    return routeCandidates(std::move(nodeIds), std::move(keyword), true);
}

QCoro::Task<MatBatchDao::Batches> MatBatchDao::selectRecentCustomerShipmentBatches(QString customerId,
                                                                                   QString itemId,
                                                                                   QString nodeId) const {
    const QString path = QStringLiteral("biz/batch/r/select_recent_customer_shipments.ajax");
    JsonObject parame{{QStringLiteral("customerId"), JsonValue(customerId)},
                      {QStringLiteral("itemId"), JsonValue(itemId)},
                      {QStringLiteral("nodeId"), JsonValue(nodeId)}};
    const std::optional<JsonArray> list = co_await _requests.loadListByUrl(path, std::move(parame));
    co_return matBatchDaoRead(list);
}
