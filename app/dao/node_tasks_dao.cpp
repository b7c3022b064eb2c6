#include "dao/node_tasks_dao.h"

#include "dao/common_dao.h"

namespace {

// The requests live in the frame for as long as the call runs.
QCoro::Task<std::optional<JsonArray>> nodeTasksDaoLoad(DaoRequests requests, QString path) {
    co_return co_await requests.loadList(std::move(path));
}

}  // namespace

QFuture<std::optional<JsonArray>> NodeTasksDao::loadNodeTasks(const QString& nodeId, bool repairTask) {
    const QString flag = repairTask ? QStringLiteral("true") : QStringLiteral("false");
    // The node id is encoded: an id holding "&" or "#" must not change the query.
    const QString path = CommonDao::encodedUrl(
        QStringLiteral("biz/benches/r/node_tasks.ajax"),
        {{QStringLiteral("nodeId"), JsonValue(nodeId)}, {QStringLiteral("repairTask"), JsonValue(flag)}});
    const DaoRequests requests = _requests;
    auto request = [requests, path]() { return nodeTasksDaoLoad(requests, path); };
    return _inFlight.run(nodeId + QLatin1Char('#') + flag, std::move(request));
}
