#pragma once

#include <QString>
#include <array>

// The random identity of this app run. Every request carries it as
// "X-Client-Instance-Id"; the server copies it into the events a request caused,
// so the app can recognise its own changes on the event stream. Never stored.
class ClientInstanceIdentity {
public:
    // The one identity of the process, made at its first use.
    static const ClientInstanceIdentity& instance();

    const QString& clientInstanceId() const { return _clientInstanceId; }

    // A fresh version-4 UUID text (lower-case, 8-4-4-4-12) from the secure random source.
    static QString generate();
    // The UUID text of 16 random bytes, with the version and variant bits set.
    static QString format(std::array<quint8, 16> bytes);

private:
    explicit ClientInstanceIdentity(QString id) : _clientInstanceId(std::move(id)) {}
    QString _clientInstanceId;
};
