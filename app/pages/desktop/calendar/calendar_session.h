#pragma once

#include <QObject>
#include <QString>
#include <optional>

class AppDio;
class BlocProvider;

// Who works on one opened calendar page: the user, the tenant and the client's
// "data-tenant" header pinned when the page opened. Any change of them ends the session
// for good (switching back does not revive it); every right check of the calendar screens
// goes through it.
class CalendarSession : public QObject {
    Q_OBJECT
public:
    CalendarSession(BlocProvider& provider, AppDio& dio, QObject* parent = nullptr);
    ~CalendarSession() override;

    bool valid() const;
    bool can(const QString& right) const;
    void dispose();

    // user id | tenant id | data-tenant header, "null" for a missing part.
    QString currentIdentity() const;

Q_SIGNALS:
    // After every user or tenant event.
    void changed();

private:
    void check();

    BlocProvider& _provider;
    AppDio& _dio;
    QString _identity;
    std::optional<QString> _userId;
    qint64 _tenantId = 0;
    mutable bool _valid = true;
    QMetaObject::Connection _user;
    QMetaObject::Connection _tenant;
};
