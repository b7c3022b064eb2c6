#include "dao/calendar/calendar_dao.h"

#include "dao/app_dio.h"
#include "model/dispatch/vo_field_table.h"
#include "model/sys/common_message.h"

namespace {

const QString kCalendarDaoPrefix = QStringLiteral("basic/calendar/");

JsonValue calendarDaoText(const std::optional<QString>& text) {
    return text ? JsonValue(*text) : JsonValue();
}

}  // namespace

CalendarDao::CalendarDao(AppDio& dio, ErrorReporter reportError)
    : _dio(dio), _reportError(std::move(reportError)) {}

JsonObject CalendarDao::read(const HttpResponse& response) const {
    if (response.statusCode != 200)
        throw CalendarRejected();  // 297, 298, 299: the client has shown its own notice
    JsonObject body = VoJson::object(response.data, u"CalendarDao", u"body");
    const JsonValue& success = body.value(u"success");
    if (success.isBool() && !success.toBool()) {
        const JsonValue& message = body.value(u"message");
        if (_reportError)
            _reportError(message.isString() ? message.toString() : QStringLiteral("操作失败"));
        throw CalendarRejected();
    }
    return body;
}

QCoro::Task<JsonObject> CalendarDao::get(QString path, JsonObject query) {
    HttpQuery parameters;
    for (const auto& [key, value] : query)
        parameters.append({key, value});
    auto request = _dio.get(kCalendarDaoPrefix + path, std::move(parameters));
    const HttpResponse response = co_await std::move(request);
    co_return read(response);
}

QCoro::Task<JsonObject> CalendarDao::post(QString path, JsonValue body) {
    auto request = _dio.post(kCalendarDaoPrefix + path, HttpBody(std::move(body)));
    const HttpResponse response = co_await std::move(request);
    co_return read(response);
}

QCoro::Task<JsonObject> CalendarDao::write(QString path, JsonValue body) {
    JsonObject reply;
    try {
        auto request = post(std::move(path), std::move(body));
        reply = co_await std::move(request);
    } catch (const HttpException& failure) {
        // Refused before storing: the session, the right or the request itself.
        const std::optional<int> status = failure.statusCode();
        if (status &&
            (*status == 297 || *status == 298 || *status == 400 || *status == 401 || *status == 403))
            throw CalendarRejected();
        throw CalendarOutcomeUnknown();
    }
    const CommonMessage envelope = CommonMessage::fromJson(JsonValue(reply));
    const JsonObject* stored = envelope.result.asObject();
    if (!stored)
        throw CalendarOutcomeUnknown();
    co_return *stored;
}

QCoro::Task<CommonPage> CalendarDao::templates(JsonObject search) {
    auto request = post(QStringLiteral("r/list.ajax"), JsonValue(std::move(search)));
    co_return CommonPage::fromJson(JsonValue(co_await std::move(request)));
}

QCoro::Task<CommonPage> CalendarDao::exceptions(JsonObject search) {
    auto request = post(QStringLiteral("r/exceptions.ajax"), JsonValue(std::move(search)));
    co_return CommonPage::fromJson(JsonValue(co_await std::move(request)));
}

QCoro::Task<std::optional<CalendarExceptionVo>> CalendarDao::exceptionById(QString id) {
    JsonObject search;
    search.appendUnique(QStringLiteral("simple#id"), JsonValue(id));
    search.appendUnique(QStringLiteral("begin"), JsonValue(0));
    search.appendUnique(QStringLiteral("pageSize"), JsonValue(1));
    auto request = exceptions(std::move(search));
    const CommonPage page = co_await std::move(request);
    if (!page.dataList || page.dataList->empty())
        co_return std::nullopt;
    co_return CalendarExceptionVo::fromJson(JsonValue(page.dataList->front()));
}

QCoro::Task<CalendarVo> CalendarDao::load(QString id, std::optional<qint64> version) {
    JsonObject query;
    query.appendUnique(QStringLiteral("id"), JsonValue(id));
    if (version)
        query.appendUnique(QStringLiteral("revision"), JsonValue(*version));
    auto request = get(QStringLiteral("r/load.ajax"), std::move(query));
    co_return CalendarVo::fromJson(JsonValue(co_await std::move(request)));
}

QCoro::Task<CalendarBindingVo> CalendarDao::binding(QString scope, std::optional<QString> targetId) {
    JsonObject body;
    body.appendUnique(QStringLiteral("scope"), JsonValue(scope));
    body.appendUnique(QStringLiteral("targetId"), calendarDaoText(targetId));
    auto request = post(QStringLiteral("r/bindings.ajax"), JsonValue(std::move(body)));
    co_return CalendarBindingVo::fromJson(JsonValue(co_await std::move(request)));
}

QCoro::Task<CalendarAvailabilityVo> CalendarDao::availability(CalendarQueryVo query) {
    auto request = post(QStringLiteral("r/availability.ajax"), query.toJson());
    co_return CalendarAvailabilityVo::fromJson(JsonValue(co_await std::move(request)));
}

QCoro::Task<std::optional<CalendarVo>> CalendarDao::templateByRequest(QString requestKey) {
    auto request =
        get(QStringLiteral("r/load_by_request.ajax"), JsonObject{{QStringLiteral("requestKey"), requestKey}});
    const JsonObject reply = co_await std::move(request);
    if (reply.value(u"status") == JsonValue(QStringLiteral("not_found")))
        co_return std::nullopt;
    co_return CalendarVo::fromJson(
        JsonValue(VoJson::object(reply.value(u"value"), u"CalendarDao", u"value")));
}

QCoro::Task<std::optional<CalendarExceptionVo>> CalendarDao::exceptionByRequest(QString requestKey) {
    auto request = get(QStringLiteral("r/exception_by_request.ajax"),
                       JsonObject{{QStringLiteral("requestKey"), requestKey}});
    const JsonObject reply = co_await std::move(request);
    if (reply.value(u"status") == JsonValue(QStringLiteral("not_found")))
        co_return std::nullopt;
    co_return CalendarExceptionVo::fromJson(
        JsonValue(VoJson::object(reply.value(u"value"), u"CalendarDao", u"value")));
}

QCoro::Task<CalendarVo> CalendarDao::save(CalendarVo calendar) {
    auto request = write(QStringLiteral("w/save.do"), calendar.toJson());
    co_return CalendarVo::fromJson(JsonValue(co_await std::move(request)));
}

QCoro::Task<CalendarBindingVo> CalendarDao::bind(CalendarBindingVo binding) {
    auto request = write(QStringLiteral("w/bind.do"), binding.toJson());
    co_return CalendarBindingVo::fromJson(JsonValue(co_await std::move(request)));
}

QCoro::Task<CalendarExceptionVo> CalendarDao::saveException(CalendarExceptionVo exception) {
    auto request = write(QStringLiteral("w/exception.do"), exception.toJson());
    co_return CalendarExceptionVo::fromJson(JsonValue(co_await std::move(request)));
}

QCoro::Task<CalendarVo> CalendarDao::setEnabled(CalendarVo calendar, bool enabled) {
    JsonObject body;
    body.appendUnique(QStringLiteral("id"), calendarDaoText(calendar.id));
    body.appendUnique(QStringLiteral("expectedRevision"),
                      calendar.revision ? JsonValue(*calendar.revision) : JsonValue());
    body.appendUnique(QStringLiteral("enabled"), JsonValue(enabled));
    auto request = write(QStringLiteral("w/set_enabled.do"), JsonValue(std::move(body)));
    co_return CalendarVo::fromJson(JsonValue(co_await std::move(request)));
}
