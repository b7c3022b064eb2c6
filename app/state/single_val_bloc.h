#pragma once

#include <QObject>
#include <utility>

// The signal half of SingleValBLoC (templates cannot declare signals).
class SingleValBLoCBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Number of update() calls so far. Screens compare it before and after a request
    // to drop replies that belong to another user or tenant.
    int revision() const { return _revision; }

Q_SIGNALS:
    // Emitted by every update(), also when the value is the same; read value() for it.
    // Only listeners connected at that moment hear it: there is no replay.
    void changed();

protected:
    int _revision = 0;
};

// One shared value with a revision counter and a change signal: the base of the
// app's single-value state holders (user details, tenant, loading flag, counts).
template <class T>
class SingleValBLoC : public SingleValBLoCBase {
public:
    explicit SingleValBLoC(T initial, QObject* parent = nullptr)
        : SingleValBLoCBase(parent), _value(std::move(initial)) {}

    const T& value() const { return _value; }

    // Counts the update, stores the value, then tells the listeners.
    virtual void update(T value) {
        ++_revision;
        _value = std::move(value);
        Q_EMIT changed();
    }

private:
    T _value;
};
