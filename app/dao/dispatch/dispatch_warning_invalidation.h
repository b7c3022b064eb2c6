#pragma once

#include "dao/http_interceptor.h"

#include <QObject>
#include <QString>
#include <QStringView>

// The reply step of the app's client that announces, after every successful write that
// can change resource warnings (work tasks, calendars, machines, employees, machine status
// events), the "data-tenant" header the write carried. Listeners get the notice in a later
// turn of the event loop, never inside the reply chain; a notice nobody listens to is lost.
// Replies pass unchanged in every case.
class DispatchWarningInvalidation : public QObject, public HttpInterceptor {
    Q_OBJECT
public:
    explicit DispatchWarningInvalidation(QObject* parent = nullptr) : QObject(parent) {}

    void onResponse(HttpResponse& response) override;

    // True when a request path (relative to the base URL, query and fragment ignored)
    // names a write that affects resource warnings.
    static bool relevant(QStringView path);

Q_SIGNALS:
    // The tenant header of the write as it was sent; a null text when there was none.
    void changes(const QString& tenant);
};
