#pragma once

#include "dao/safety_stock_dao.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One page's safety-stock writes: each write carries a request key made here; a stored or
// refused reply ends it, anything else leaves it pending with its key, and a pending write
// is settled only by asking for that key (confirm), never by sending it again. Held by a
// shared pointer so that a reply arriving after the page closed finds it disposed.
class SafetyStockWriteState : public std::enable_shared_from_this<SafetyStockWriteState> {
public:
    static std::shared_ptr<SafetyStockWriteState> create(SafetyStockDao dao, std::function<bool()> alive);

    bool busy() const { return _busy; }
    const std::optional<JsonObject>& pending() const { return _pending; }
    const std::optional<QString>& message() const { return _message; }
    bool disposed() const { return _disposed; }
    bool usable() const;

    // True when the write is known to be stored.
    QCoro::Task<bool> submit(JsonObject request, bool batch = false, bool end = false);
    // True when the pending request is found stored.
    QCoro::Task<bool> confirm();
    void addListener(std::function<void()> listener) { _listeners.push_back(std::move(listener)); }
    void dispose();

    // "ui_", microseconds since the epoch, "_", a secure random integer below 2^30.
    static QString newKey();

private:
    SafetyStockWriteState(SafetyStockDao dao, std::function<bool()> alive)
        : _dao(std::move(dao)), _alive(std::move(alive)) {}
    void changed();

    SafetyStockDao _dao;
    std::function<bool()> _alive;
    bool _busy = false;
    std::optional<JsonObject> _pending;
    std::optional<QString> _message;
    bool _disposed = false;
    std::vector<std::function<void()>> _listeners;
};
