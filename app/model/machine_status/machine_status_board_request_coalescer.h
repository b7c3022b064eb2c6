#pragma once

#include "model/machine_status/machine_status_board_data.h"
#include "utils/async.h"

#include <QCoroTask>
#include <QFuture>
#include <functional>
#include <tuple>

// Shares one board request among every caller that asks for the same board while it
// is in flight. A finished request is never reused: its entry is gone before its
// callers see the result, so the next load asks the server again.
class MachineStatusBoardRequestCoalescer {
public:
    struct Key {
        QString factoryAreaId;
        bool includeUnassignedTasks = false;
        bool includeShelves = false;
        bool silent = false;

        friend bool operator<(const Key& a, const Key& b) {
            return std::tie(a.factoryAreaId, a.includeUnassignedTasks, a.includeShelves, a.silent) <
                   std::tie(b.factoryAreaId, b.includeUnassignedTasks, b.includeShelves, b.silent);
        }
    };
    using Request = std::function<QCoro::Task<MachineStatusBoardData>()>;

    // The pending request of the key, or `request` started at once. The future holds
    // the request's result or failure for every caller that shares it; requests that
    // outlive the coalescer still complete their callers.
    QFuture<MachineStatusBoardData> run(const Key& key, Request request) {
        return _requests.run(key, std::move(request));
    }

    bool isPending(const Key& key) const { return _requests.contains(key); }
    qsizetype pendingCount() const { return static_cast<qsizetype>(_requests.size()); }

private:
    InFlightRequests<Key, MachineStatusBoardData> _requests;
};
