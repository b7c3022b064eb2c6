#include "model/machine_status/machine_status_board_request_coalescer.h"

#include "utils/detached_task.h"

QFuture<MachineStatusBoardData> MachineStatusBoardRequestCoalescer::run(const Key& key, Request request) {
    if (auto it = _state->inFlight.find(key); it != _state->inFlight.end())
        return it->second.future;
    auto promise = std::make_shared<QPromise<MachineStatusBoardData>>();
    promise->start();
    const quint64 serial = ++_state->nextSerial;
    QFuture<MachineStatusBoardData> future = promise->future();
    _state->inFlight[key] = Pending{serial, future};
    startDetached(drive(_state, key, serial, std::move(request), std::move(promise)));
    return future;
}

QCoro::Task<> MachineStatusBoardRequestCoalescer::drive(
    std::weak_ptr<State> state, Key key, quint64 serial, Request request,
    std::shared_ptr<QPromise<MachineStatusBoardData>> promise) {
    std::optional<MachineStatusBoardData> result;
    std::exception_ptr failure;
    try {
        result = co_await request();
    } catch (...) {
        failure = std::current_exception();
    }
    // The entry goes before anyone sees the result, and only while it is still this
    // request's: a newer request under the same key stays.
    if (const std::shared_ptr<State> alive = state.lock()) {
        auto it = alive->inFlight.find(key);
        if (it != alive->inFlight.end() && it->second.serial == serial)
            alive->inFlight.erase(it);
    }
    if (failure)
        promise->setException(failure);
    else
        promise->addResult(std::move(*result));
    promise->finish();
}
