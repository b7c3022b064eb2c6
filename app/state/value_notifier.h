#pragma once

#include <QObject>
#include <concepts>
#include <utility>

// The signal half of ValueNotifier (templates cannot declare signals).
class ValueNotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

// A change notifier holding one value: setValue() tells the listeners when the value
// differs from the held one (always, for types without equality).
template <class T>
class ValueNotifier : public ValueNotifierBase {
public:
    explicit ValueNotifier(T initial, QObject* parent = nullptr)
        : ValueNotifierBase(parent), _value(std::move(initial)) {}

    const T& value() const { return _value; }
    void setValue(T value) {
        if constexpr (std::equality_comparable<T>) {
            if (_value == value)
                return;
        }
        _value = std::move(value);
        Q_EMIT changed();
    }

private:
    T _value;
};
