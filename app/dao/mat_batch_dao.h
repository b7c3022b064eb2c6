#pragma once

#include "dao/dao_requests.h"
#include "utils/async.h"

#include <QCoroTask>
#include <QFuture>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppDio;
class MatBatchVo;
class StandardBatchVo;

// Material batches: by id, along a node's physical batch route, and as recently shipped
// to a customer; and the batch records of stock lines that carry only a batch id.
// Loads of the same set of ids that run at the same time share one server call.
class MatBatchDao {
public:
    using Batches = std::vector<std::shared_ptr<MatBatchVo>>;
    using Lines = std::vector<std::shared_ptr<StandardBatchVo>>;

    explicit MatBatchDao(AppDio& dio) : _requests(dio) {}

    // Repeats dropped, sorted; an empty set gives an empty list without a call.
    QFuture<Batches> selectByIds(const QStringList& ids);
    // The batch with that id, or nothing.
    QCoro::Task<std::shared_ptr<MatBatchVo>> loadById(QString id);
    // Fills the batch record of every line without one whose batch id was loaded; true
    // when at least one line got one. `where` picks the lines whose ids are asked for.
    QCoro::Task<bool> hydrateStandardBatchs(Lines lines,
                                            std::function<bool(const StandardBatchVo&)> where = {});
    QCoro::Task<QStringList> loadPhysicalBatchRouteNodeIds(QString nodeId) const;
    QCoro::Task<Batches> selectPhysicalBatchRouteCandidates(QStringList nodeIds, QString keyword) const;
    QCoro::Task<Batches> selectCustomerMaterialPhysicalBatchRouteCandidates(QStringList nodeIds,
                                                                            QString keyword) const;
    QCoro::Task<Batches> selectRecentCustomerShipmentBatches(QString customerId, QString itemId,
                                                             QString nodeId) const;

    // The in-flight key of a sorted id list: each id's length, ":" and the id.
    static QString idsKey(const QStringList& sortedIds);
    std::size_t inFlightCount() const { return _inFlight.size(); }

private:
    QCoro::Task<Batches> routeCandidates(QStringList nodeIds, QString keyword,
                                         bool customerMaterialOnly) const;

    DaoRequests _requests;
    InFlightRequests<QString, Batches> _inFlight;
};
