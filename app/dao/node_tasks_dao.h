#pragma once

#include "dao/dao_requests.h"
#include "utils/async.h"
#include "utils/json_value.h"

#include <QFuture>
#include <QString>
#include <optional>

class AppDio;

// The work tasks of a product node. Identical loads that run at the same time share
// one server call; the next load after it ended asks the server again.
class NodeTasksDao {
public:
    explicit NodeTasksDao(AppDio& dio) : _requests(dio) {}

    // The task maps as the server sends them; nothing unless the reply status is 200.
    // A reply saying success false fails with a StateError (the server's message or
    // "接口返回失败"), for every caller sharing the call.
    QFuture<std::optional<JsonArray>> loadNodeTasks(const QString& nodeId, bool repairTask = false);

    // Loads still waiting for their reply.
    std::size_t inFlightCount() const { return _inFlight.size(); }

private:
    DaoRequests _requests;
    InFlightRequests<QString, std::optional<JsonArray>> _inFlight;
};
