#include "components/common/safety_stock/safety_stock_write_state.h"

#include <QRandomGenerator>
#include <chrono>

std::shared_ptr<SafetyStockWriteState> SafetyStockWriteState::create(SafetyStockDao dao,
                                                                     std::function<bool()> alive) {
    return std::shared_ptr<SafetyStockWriteState>(new SafetyStockWriteState(std::move(dao), std::move(alive)));
}

bool SafetyStockWriteState::usable() const {
    return !_disposed && _alive && _alive();
}

void SafetyStockWriteState::changed() {
    if (!usable())
        return;
    const auto listeners = _listeners;
    for (const auto& listener : listeners)
        listener();
}

void SafetyStockWriteState::dispose() {
    _disposed = true;
    _listeners.clear();
}

QString SafetyStockWriteState::newKey() {
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const quint32 random = QRandomGenerator::system()->bounded(quint32(1) << 30);
    return QStringLiteral("ui_") + QString::number(micros) + QLatin1Char('_') + QString::number(random);
}

QCoro::Task<bool> SafetyStockWriteState::submit(JsonObject request, bool batch, bool end) {
    if (_disposed || !_alive || !_alive() || _busy || _pending)
        co_return false;
    auto self = shared_from_this();  // the page may go while the write is on the wire
    request.insert(QStringLiteral("requestKey"), newKey());
    _pending = request;
    _busy = true;
    _message.reset();
    changed();
    bool stored = false;
    try {
        auto save = _dao.save(request, batch, end);
        (void)co_await std::move(save);
        if (usable()) {
            _pending.reset();
            _message = QStringLiteral("已保存；请以重新读取的当前值为准");
            stored = true;
        }
    } catch (const SafetyStockRejected& rejected) {
        if (usable()) {
            _pending.reset();
            _message = rejected.message();
        }
    } catch (...) {
        if (usable())
            _message = QStringLiteral("写入结果未知，请按原请求确认。不要重新提交。");
    }
    _busy = false;
    changed();
    co_return stored;
}

QCoro::Task<bool> SafetyStockWriteState::confirm() {
    if (_disposed || !_alive || !_alive() || _busy || !_pending)
        co_return false;
    auto self = shared_from_this();
    _busy = true;
    changed();
    const QString key = _pending->value(u"requestKey").toString();
    bool stored = false;
    try {
        auto ask = _dao.confirm(key);
        const std::optional<SafetyStockResultVo> found = co_await std::move(ask);
        if (usable()) {
            if (found) {
                _pending.reset();
                _message = QStringLiteral("原请求已提交，已重新读取当前值");
                stored = true;
            } else {
                _message = QStringLiteral("尚未查到回执，结果仍未知。可再次确认同一请求。");
            }
        }
    } catch (...) {
        if (usable())
            _message = QStringLiteral("确认接口不可用，保留原请求身份");
    }
    _busy = false;
    changed();
    co_return stored;
}
