#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MatBatchDao;
class MatBatchVo;

// The logic behind the batch route pickers: resolves the node's physical batch route
// once, runs keyword searches over it and drops what newer searches overtook.
class PhysicalBatchRouteSelectorController : public QObject {
    Q_OBJECT
public:
    using Batches = std::vector<std::shared_ptr<MatBatchVo>>;
    struct Services {
        std::function<QCoro::Task<Batches>(QStringList nodeIds, QString keyword)> search;
        std::function<QCoro::Task<QStringList>(QString nodeId)> loadRouteNodeIds;
        std::function<QCoro::Task<std::shared_ptr<MatBatchVo>>(QString id)> loadById;

        // The server's route and batch calls; customer-material batches only when asked.
        static Services fromDao(std::shared_ptr<MatBatchDao> dao, bool customerMaterialOnly);
    };
    using Filter = std::function<bool(const MatBatchVo&)>;

    PhysicalBatchRouteSelectorController(QString nodeId, Services services,
                                         std::optional<QStringList> routeNodeIds = std::nullopt,
                                         Filter filter = {}, QObject* parent = nullptr);

    // None when a newer search overtook this one (its failure is swallowed then too).
    QCoro::Task<std::optional<Batches>> search(QString keyword);
    QCoro::Task<QStringList> resolveNodeIds();
    void invalidatePendingSearch() { ++_generation; }
    void retryRouteResolution();
    QCoro::Task<std::shared_ptr<MatBatchVo>> restoreSelection(std::optional<QString> batchId,
                                                              Batches candidates);

    bool routeLoadFailed() const { return _routeLoadFailed; }

private:
    QStringList normalizeNodeIds(const QStringList& ids) const;
    QCoro::Task<QStringList> loadRoute();

    QString _nodeId;
    Services _services;
    Filter _filter;
    std::optional<QStringList> _givenNodeIds;
    std::optional<QFuture<QStringList>> _route;
    bool _routeLoadFailed = false;
    quint64 _generation = 0;
};

bool physicalBatchRouteMatchesKeyword(const MatBatchVo& batch, const QString& keyword);
QString physicalBatchRouteCandidateContext(const MatBatchVo& batch,
                                           const std::optional<QString>& initialAmountText);
