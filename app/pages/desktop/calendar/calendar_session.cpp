#include "pages/desktop/calendar/calendar_session.h"

#include "dao/app_dio.h"
#include "state/bloc_provider.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"

CalendarSession::CalendarSession(BlocProvider& provider, AppDio& dio, QObject* parent)
    : QObject(parent), _provider(provider), _dio(dio) {
    _identity = currentIdentity();
    _userId = provider.userDetailBLoC().value().id;
    _tenantId = provider.localTenantBLoC().value();
    _user = connect(&provider.userDetailBLoC(), &SingleValBLoCBase::changed, this, [this] {
        if (_provider.userDetailBLoC().value().id != _userId)
            _valid = false;
        check();
    });
    _tenant = connect(&provider.localTenantBLoC(), &SingleValBLoCBase::changed, this, [this] {
        if (_provider.localTenantBLoC().value() != _tenantId)
            _valid = false;
        check();
    });
}

CalendarSession::~CalendarSession() {
    dispose();
}

QString CalendarSession::currentIdentity() const {
    const std::optional<QString>& user = _provider.userDetailBLoC().value().id;
    const QString header = _dio.defaultHeader(QStringLiteral("data-tenant"));
    return user.value_or(QStringLiteral("null")) + QLatin1Char('|') +
           QString::number(_provider.localTenantBLoC().value()) + QLatin1Char('|') +
           (header.isNull() ? QStringLiteral("null") : header);
}

bool CalendarSession::valid() const {
    // A changed header is seen at the next question, and ends the session for good.
    if (_valid && _identity != currentIdentity())
        _valid = false;
    return _valid;
}

bool CalendarSession::can(const QString& right) const {
    return valid() && _provider.userDetailBLoC().hasResource(right);
}

void CalendarSession::check() {
    if (_identity != currentIdentity())
        _valid = false;
    Q_EMIT changed();
}

void CalendarSession::dispose() {
    _valid = false;
    disconnect(_user);
    disconnect(_tenant);
}
