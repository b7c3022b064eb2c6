#pragma once

#include "state/value_notifier.h"

#include <QtGlobal>
#include <map>
#include <memory>

// Change notifiers handed out by integer key and disposed together. A screen owns its
// pool (the add-order page keeps one notifier per order line) and disposes it with itself.
template <class T>
class ValueNotifyPool {
public:
    ValueNotifyPool() = default;
    ValueNotifyPool(const ValueNotifyPool&) = delete;
    ValueNotifyPool& operator=(const ValueNotifyPool&) = delete;
    ~ValueNotifyPool() { dispose(); }

    // The notifier under the key; a new one holding `initial` when there is none. The
    // initial value is ignored for an existing key. The pool owns the notifier.
    ValueNotifier<T>* get(qint64 key, T initial) {
        auto it = _notifiers.find(key);
        if (it == _notifiers.end())
            it = _notifiers.emplace(key, std::make_unique<ValueNotifier<T>>(std::move(initial))).first;
        return it->second.get();
    }

    qsizetype size() const { return static_cast<qsizetype>(_notifiers.size()); }

    // Disposes every notifier; the pool is not used afterwards.
    void dispose() { _notifiers.clear(); }

private:
    std::map<qint64, std::unique_ptr<ValueNotifier<T>>> _notifiers;
};
