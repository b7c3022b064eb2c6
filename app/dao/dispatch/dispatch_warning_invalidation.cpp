#include "dao/dispatch/dispatch_warning_invalidation.h"

#include "dao/http_response.h"

#include <QMetaObject>
#include <QPointer>

bool DispatchWarningInvalidation::relevant(QStringView path) {
    qsizetype end = path.size();
    for (const QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = path.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    const QStringView bare = path.first(end);
    if (!bare.endsWith(u".do"))
        return false;
    return bare.contains(u"biz/benches/") || bare.contains(u"basic/calendar/w/") ||
           bare.contains(u"basic/machine/w/") || bare.contains(u"basic/employe/w/") ||
           bare.endsWith(u"biz/machine-status/w_event/save_status_event.do");
}

void DispatchWarningInvalidation::onResponse(HttpResponse& response) {
    if (response.statusCode != 200 || !relevant(response.request.path))
        return;
    const JsonValue& success = response.data[QLatin1StringView("success")];
    if (!response.data.isObject() || !success.isBool() || !success.toBool())
        return;
    const QString tenant = response.request.headers.contains(QStringLiteral("data-tenant"))
                               ? response.request.headers.value(QStringLiteral("data-tenant"))
                               : QString();
    // Listeners react in a later turn, outside the client's reply chain.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer(this), tenant] {
            if (self)
                Q_EMIT self->changes(tenant);
        },
        Qt::QueuedConnection);
}
