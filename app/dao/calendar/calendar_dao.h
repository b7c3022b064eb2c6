#pragma once

#include "model/calendar/calendar_vo.h"
#include "model/sys/common_page.h"
#include "utils/errors.h"

#include <QCoroTask>
#include <functional>
#include <optional>

class AppDio;
struct HttpResponse;

// The write was refused and certainly stored nothing.
class CalendarRejected : public TarnoError {
public:
    CalendarRejected() : TarnoError(QStringLiteral("CalendarRejected")) {}
};

// The write may or may not have been stored: read the record back (by request key or id)
// instead of sending it again.
class CalendarOutcomeUnknown : public TarnoError {
public:
    CalendarOutcomeUnknown() : TarnoError(QStringLiteral("CalendarOutcomeUnknown")) {}
};

// The calendar endpoints under "basic/calendar/": templates, timelines, exceptions,
// availability and look-ups by request key. A write ends in exactly one of three ways: the
// stored record, CalendarRejected, or CalendarOutcomeUnknown. Arguments are sent as given
// (callers validate first); nothing is retried.
class CalendarDao {
public:
    using ErrorReporter = std::function<void(const QString& message)>;

    CalendarDao(AppDio& dio, ErrorReporter reportError);

    QCoro::Task<CommonPage> templates(JsonObject search);
    QCoro::Task<CommonPage> exceptions(JsonObject search);
    QCoro::Task<std::optional<CalendarExceptionVo>> exceptionById(QString id);
    // With a version, the template with the rules of that rule version.
    QCoro::Task<CalendarVo> load(QString id, std::optional<qint64> version = std::nullopt);
    QCoro::Task<CalendarBindingVo> binding(QString scope, std::optional<QString> targetId);
    QCoro::Task<CalendarAvailabilityVo> availability(CalendarQueryVo query);
    QCoro::Task<std::optional<CalendarVo>> templateByRequest(QString requestKey);
    QCoro::Task<std::optional<CalendarExceptionVo>> exceptionByRequest(QString requestKey);

    QCoro::Task<CalendarVo> save(CalendarVo calendar);
    QCoro::Task<CalendarBindingVo> bind(CalendarBindingVo binding);
    QCoro::Task<CalendarExceptionVo> saveException(CalendarExceptionVo exception);
    // Sends the template's current `revision` as the expected one.
    QCoro::Task<CalendarVo> setEnabled(CalendarVo calendar, bool enabled);

private:
    QCoro::Task<JsonObject> get(QString path, JsonObject query);
    QCoro::Task<JsonObject> post(QString path, JsonValue body);
    QCoro::Task<JsonObject> write(QString path, JsonValue body);
    JsonObject read(const HttpResponse& response) const;

    AppDio& _dio;
    ErrorReporter _reportError;
};
