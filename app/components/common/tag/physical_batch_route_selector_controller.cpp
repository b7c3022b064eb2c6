#include "components/common/tag/physical_batch_route_selector_controller.h"

#include "dao/mat_batch_dao.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "utils/async.h"

#include <QCoroFuture>
#include <QPointer>
#include <exception>

PhysicalBatchRouteSelectorController::Services PhysicalBatchRouteSelectorController::Services::fromDao(
    std::shared_ptr<MatBatchDao> dao, bool customerMaterialOnly) {
    Services services;
    if (customerMaterialOnly) {
        services.search = [dao](QStringList ids, QString keyword) {
            return dao->selectCustomerMaterialPhysicalBatchRouteCandidates(std::move(ids),
                                                                           std::move(keyword));
        };
    } else {
        services.search = [dao](QStringList ids, QString keyword) {
            return dao->selectPhysicalBatchRouteCandidates(std::move(ids), std::move(keyword));
        };
    }
    services.loadRouteNodeIds = [dao](QString nodeId) {
        return dao->loadPhysicalBatchRouteNodeIds(std::move(nodeId));
    };
    services.loadById = [dao](QString id) { return dao->loadById(std::move(id)); };
    return services;
}

PhysicalBatchRouteSelectorController::PhysicalBatchRouteSelectorController(
    QString nodeId, Services services, std::optional<QStringList> routeNodeIds, Filter filter,
    QObject* parent)
    : QObject(parent)
    , _nodeId(std::move(nodeId))
    , _services(std::move(services))
    , _filter(std::move(filter)) {
    if (routeNodeIds)
        _givenNodeIds = normalizeNodeIds(*routeNodeIds);
}

QStringList PhysicalBatchRouteSelectorController::normalizeNodeIds(const QStringList& ids) const {
    QStringList out;
    for (const QString& id : QStringList{_nodeId} + ids) {
        if (!id.isEmpty() && !out.contains(id))
            out << id;
    }
    return out;
}

QCoro::Task<QStringList> PhysicalBatchRouteSelectorController::resolveNodeIds() {
    // A copy: `co_return member` would move the given route out after the first search.
    if (_givenNodeIds)
        co_return QStringList(*_givenNodeIds);
    if (!_route)
        _route = shareTask(loadRoute());
    QFuture<QStringList> route = *_route;
    co_return co_await route;
}

QCoro::Task<QStringList> PhysicalBatchRouteSelectorController::loadRoute() {
    QPointer<PhysicalBatchRouteSelectorController> self(this);
    try {
        auto load = _services.loadRouteNodeIds;
        const QStringList ids = co_await load(_nodeId);
        if (self)
            _routeLoadFailed = false;
        co_return self ? normalizeNodeIds(ids) : ids;
    } catch (...) {
        if (self)
            _routeLoadFailed = true;
        throw;
    }
}

QCoro::Task<std::optional<PhysicalBatchRouteSelectorController::Batches>>
PhysicalBatchRouteSelectorController::search(QString keyword) {
    QPointer<PhysicalBatchRouteSelectorController> self(this);
    const quint64 generation = ++_generation;
    Batches batches;
    try {
        const QStringList ids = co_await resolveNodeIds();
        if (!self)
            co_return std::nullopt;
        auto search = _services.search;
        batches = co_await search(ids, keyword.trimmed());
    } catch (...) {
        if (!self || generation != _generation)
            co_return std::nullopt;
        throw;
    }
    if (!self || generation != _generation)
        co_return std::nullopt;
    if (_filter)
        std::erase_if(batches, [this](const auto& batch) { return !batch || !_filter(*batch); });
    co_return batches;
}

void PhysicalBatchRouteSelectorController::retryRouteResolution() {
    invalidatePendingSearch();
    if (!_givenNodeIds && _routeLoadFailed)
        _route.reset();
}

QCoro::Task<std::shared_ptr<MatBatchVo>> PhysicalBatchRouteSelectorController::restoreSelection(
    std::optional<QString> batchId, Batches candidates) {
    if (!batchId || batchId->isEmpty())
        co_return std::shared_ptr<MatBatchVo>();
    for (const auto& candidate : candidates) {
        if (candidate && candidate->id == batchId)
            co_return candidate;
    }
    QPointer<PhysicalBatchRouteSelectorController> self(this);
    auto load = _services.loadById;
    std::shared_ptr<MatBatchVo> loaded = co_await load(*batchId);
    if (!loaded || !self)
        co_return std::shared_ptr<MatBatchVo>();
    if (_filter && !_filter(*loaded))
        co_return std::shared_ptr<MatBatchVo>();
    co_return loaded;
}

bool physicalBatchRouteMatchesKeyword(const MatBatchVo& batch, const QString& keyword) {
    const QString key = keyword.trimmed().toLower();
    if (key.isEmpty())
        return true;
    return batch.code.trimmed().toLower().contains(key) ||
           batch.manualNo.value_or(QString()).trimmed().toLower().contains(key);
}

QString physicalBatchRouteCandidateContext(const MatBatchVo& batch,
                                           const std::optional<QString>& initialAmountText) {
    QStringList parts;
    if (initialAmountText && !initialAmountText->isEmpty())
        parts << QStringLiteral("初始：") + *initialAmountText;
    if (batch.eventNodeStock && batch.eventNodeStock->name && !batch.eventNodeStock->name->isEmpty())
        parts << *batch.eventNodeStock->name;
    if (batch.manualNo && !batch.manualNo->isEmpty())
        parts << QStringLiteral("手册号 ") + *batch.manualNo;
    if (batch.createDate)
        parts << batch.createDate->toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    if (batch.targetOrderCode && !batch.targetOrderCode->isEmpty())
        parts << QStringLiteral("目标订单 ") + *batch.targetOrderCode;
    return parts.join(QStringLiteral(" · "));
}
