#include "dao/rebuild_http.h"

#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "utils/rebuild_template_reader.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QSet>

namespace {

const QString& rebuildHttpWriteOutcomeHeader() {
    static const QString name = QStringLiteral("X-MES-Write-Outcome");
    return name;
}

bool rebuildHttpNotWritten(const HttpResponse& reply) {
    if (reply.header(rebuildHttpWriteOutcomeHeader()) == QLatin1String("not_written"))
        return true;
    if (reply.statusCode == 297)
        return true;
    if (reply.statusCode == 298) {
        const JsonValue& code = reply.data[QLatin1StringView("errorCode")];
        if (const JsonNumber* number = code.asNumber())
            return number->isInteger() && number->toInt() == 103;
    }
    return false;
}

HttpQuery rebuildHttpQuery(const std::optional<JsonObject>& query) {
    HttpQuery out;
    if (!query)
        return out;
    for (const JsonObject::Member& member : *query)
        out.append({member.first, member.second});
    return out;
}

QString rebuildHttpStatusMessage(int status) {
    if (status == 297)
        return QStringLiteral("当前账号无权执行此操作");
    return QStringLiteral("服务器响应异常（") + QString::number(status) + QStringLiteral("）");
}

bool rebuildHttpIsNumberEqual(const JsonValue& value, qint64 expected) {
    const JsonNumber* number = value.asNumber();
    return number && number->isInteger() && number->toInt() == expected;
}

}  // namespace

const EnumTable<RebuildWriteState>& rebuildWriteStates() {
    static const EnumTable<RebuildWriteState> table{
        {RebuildWriteState::confirmed, QStringLiteral("confirmed"), 0, QString()},
        {RebuildWriteState::unknown, QStringLiteral("unknown"), 1, QString()},
        {RebuildWriteState::failed, QStringLiteral("failed"), 2, QString()},
    };
    return table;
}

const EnumTable<TenantTestDataClearMode, QString>& tenantTestDataClearModes() {
    static const EnumTable<TenantTestDataClearMode, QString> table{
        {TenantTestDataClearMode::business, QStringLiteral("business"), QStringLiteral("BUSINESS"), QString()},
        {TenantTestDataClearMode::all, QStringLiteral("all"), QStringLiteral("ALL"), QString()},
    };
    return table;
}

RebuildHttpFailure::RebuildHttpFailure(RebuildWriteState writeState, QString route, std::optional<QString> message)
    : _writeState(writeState), _route(std::move(route)), _message(std::move(message)) {
    _what = toString().toUtf8();
}

QString RebuildHttpFailure::toString() const {
    return QStringLiteral("rebuild_http_") + rebuildWriteStates().name(_writeState) + QStringLiteral(":") + _route;
}

std::optional<QString> RebuildHttpFailure::responseMessage(const JsonValue& body) {
    if (!body.isObject())
        return std::nullopt;
    const QString* message = body[QLatin1StringView("message")].asString();
    if (!message || message->trimmed().isEmpty())
        return std::nullopt;
    return *message;
}

QString RebuildHttpFailure::transportKindName(const HttpException& error) {
    return httpErrorKinds().name(error.kind());
}

TenantTestDataClearResult TenantTestDataClearResult::fromReply(const JsonObject& reply,
                                                               const QString& targetTenantId,
                                                               TenantTestDataClearMode mode) {
    static const QSet<QString> outcomes{QStringLiteral("COMPLETED"), QStringLiteral("PARTIAL"),
                                        QStringLiteral("UNKNOWN")};
    static const QSet<QString> stageStates{QStringLiteral("NOT_STARTED"), QStringLiteral("ROLLED_BACK"),
                                           QStringLiteral("COMMITTED"),   QStringLiteral("UNKNOWN"),
                                           QStringLiteral("PARTIAL"),     QStringLiteral("COMPLETED"),
                                           QStringLiteral("FAILED")};
    const JsonValue& target = reply.value(u"targetTenantId");
    const JsonValue& complete = reply.value(u"complete");
    const QString* outcome = reply.value(u"outcome").asString();
    const bool valid = rebuildHttpIsNumberEqual(reply.value(u"protocolVersion"), 1) && target.asString() &&
                       *target.asString() == targetTenantId && reply.value(u"mode").asString() &&
                       *reply.value(u"mode").asString() == tenantTestDataClearModes().code(mode) &&
                       reply.value(u"inventoryVersion").asString() &&
                       *reply.value(u"inventoryVersion").asString() == RebuildHttp::inventoryVersion() &&
                       reply.value(u"automaticReplayAllowed") == JsonValue(false) && complete.isBool() &&
                       outcome && outcomes.contains(*outcome);
    if (!valid)
        throw FormatException(QStringLiteral("invalid_clear_receipt"));
    TenantTestDataClearResult result;
    result.stages = RebuildTemplateReader::object(reply.value(u"stages"));
    for (const JsonObject::Member& stage : result.stages) {
        const QString* state = stage.second.asString();
        if (!state || !stageStates.contains(*state))
            throw FormatException(QStringLiteral("invalid_clear_stage"));
    }
    result.outcome = *outcome;
    result.complete = complete.toBool();
    result.reply = reply;
    return result;
}

bool TenantTestDataClearResult::successful() const {
    auto stage = [this](const QString& name) -> QString {
        const QString* state = stages.value(name).asString();
        return state ? *state : QString();
    };
    if (!complete || outcome != QLatin1String("COMPLETED") || stage(QStringLiteral("cache")) != QLatin1String("COMPLETED"))
        return false;
    for (const JsonObject::Member& member : stages) {
        const QString state = member.second.toString();
        if (state != QLatin1String("COMMITTED") && state != QLatin1String("COMPLETED"))
            return false;
    }
    const QStringList scopes = stages.contains(u"database")
                                   ? QStringList{QStringLiteral("database")}
                                   : QStringList{QStringLiteral("tenant"), QStringLiteral("master")};
    for (const QString& scope : scopes) {
        if (stage(scope) != QLatin1String("COMMITTED") ||
            stage(scope + QStringLiteral("Cache")) != QLatin1String("COMPLETED"))
            return false;
    }
    return true;
}

RebuildHttp::RebuildHttp(HttpClient& client, qint64 tenantId) : _client(client), _tenantId(tenantId) {
    if (tenantId <= 0)
        throw ArgumentError(QStringLiteral("Invalid argument (tenantId): ") + QString::number(tenantId));
}

const QString& RebuildHttp::clearRoute() {
    static const QString route = QStringLiteral("tenant/w/test_data/clear.ajax");
    return route;
}

const QString& RebuildHttp::preflightRoute() {
    static const QString route = QStringLiteral("tenant/w/test_data/preflight.ajax");
    return route;
}

const QString& RebuildHttp::updateTenantListRoute() {
    static const QString route = QStringLiteral("application/g/update_tenant_list.ajax");
    return route;
}

const QString& RebuildHttp::inventoryVersion() {
    static const QString version = QStringLiteral("tenant-test-data-v1-release-20261111");
    return version;
}

QCoro::Task<JsonValue> RebuildHttp::request(QString route, Options options) {
    if (options.write) {
        JsonObject record{{QStringLiteral("route"), route},
                          {QStringLiteral("tenantId"), _tenantId},
                          {QStringLiteral("body"), options.body},
                          {QStringLiteral("query"), options.query ? JsonValue(*options.query) : JsonValue()}};
        _lastWriteRequest = JsonReader::parse(JsonWriter::write(JsonValue(std::move(record)))).toObject();
    }
    HttpRequestOptions request;
    request.method = options.write || options.post ? QStringLiteral("POST") : QStringLiteral("GET");
    request.queryParameters = rebuildHttpQuery(options.query);
    if (!options.body.isNull())
        request.data = options.body;
    request.headers.set(QStringLiteral("data-tenant"),
                        options.unselected ? QString() : QString::number(_tenantId));
    std::optional<HttpResponse> reply;
    std::optional<RebuildHttpFailure> failure;
    try {
        auto sending = _client.request(route, std::move(request));
        reply = co_await std::move(sending);
    } catch (const HttpException& error) {
        const bool notWritten = error.response() && rebuildHttpNotWritten(*error.response());
        const RebuildWriteState state =
            !options.write || notWritten ? RebuildWriteState::failed : RebuildWriteState::unknown;
        std::optional<QString> message =
            error.response() ? RebuildHttpFailure::responseMessage(error.response()->data) : std::nullopt;
        if (!message)
            message = QStringLiteral("请求未取得有效响应（") + RebuildHttpFailure::transportKindName(error) +
                      QStringLiteral("），请检查网络或服务端状态");
        failure.emplace(state, route, message);
    }
    if (failure)
        throw RebuildHttpFailure(*failure);
    if (reply->statusCode != 200) {
        const RebuildWriteState state = !options.write || rebuildHttpNotWritten(*reply) ? RebuildWriteState::failed
                                                                                        : RebuildWriteState::unknown;
        std::optional<QString> message = RebuildHttpFailure::responseMessage(reply->data);
        throw RebuildHttpFailure(state, route, message ? *message : rebuildHttpStatusMessage(reply->statusCode));
    }
    const JsonObject* body = reply->data.asObject();
    if (!body || !body->contains(u"success"))
        co_return JsonValue(reply->data);
    if (body->value(u"success") == JsonValue(true))
        co_return JsonValue(body->value(u"result"));
    const bool notWritten = reply->header(rebuildHttpWriteOutcomeHeader()) == QLatin1String("not_written");
    const RebuildWriteState state =
        !options.write || notWritten ? RebuildWriteState::failed : RebuildWriteState::unknown;
    std::optional<QString> message = RebuildHttpFailure::responseMessage(reply->data);
    throw RebuildHttpFailure(state, route, message ? *message : QStringLiteral("服务端拒绝执行此操作"));
}

QCoro::Task<QString> RebuildHttp::target() {
    Options options;
    options.query = JsonObject{{QStringLiteral("tenantId"), _tenantId}};
    options.unselected = true;
    auto reading = request(QStringLiteral("application/g/tenant_test_data/target.ajax"), std::move(options));
    const JsonValue result = co_await std::move(reading);
    const QString* text = result.asString();
    if (!text || text->isEmpty())
        throw FormatException(QStringLiteral("target_unavailable"));
    co_return QString(*text);
}

QCoro::Task<JsonObject> RebuildHttp::options(QString targetTenantId) {
    Options options;
    options.query = JsonObject{{QStringLiteral("targetTenantId"), targetTenantId}};
    options.unselected = true;
    auto reading = request(QStringLiteral("application/g/tenant_test_data/options.ajax"), std::move(options));
    const JsonValue result = co_await std::move(reading);
    co_return RebuildTemplateReader::object(result);
}

QCoro::Task<JsonObject> RebuildHttp::chooseTarget() {
    Options refresh;
    refresh.unselected = true;
    auto updating = request(updateTenantListRoute(), std::move(refresh));
    co_await std::move(updating);
    Options choose;
    choose.query = JsonObject{{QStringLiteral("tenantId"), _tenantId}};
    choose.unselected = true;
    auto choosing = request(QStringLiteral("application/g/choose_tenant.ajax"), std::move(choose));
    const JsonObject chosen = RebuildTemplateReader::object(co_await std::move(choosing));
    if (!rebuildHttpIsNumberEqual(chosen.value(u"tenantId"), _tenantId))
        throw FormatException(QStringLiteral("selected_target_mismatch"));
    co_return chosen;
}

JsonObject RebuildHttp::clearQuery(const QString& targetTenantId, const QStringList& requiredResources,
                                   TenantTestDataClearMode mode, bool withInventory) const {
    JsonArray resources;
    for (const QString& code : requiredResources)
        resources.append(code);
    JsonObject query{{QStringLiteral("targetTenantId"), targetTenantId},
                     {QStringLiteral("protocolVersion"), 1},
                     {QStringLiteral("mode"), tenantTestDataClearModes().code(mode)}};
    if (withInventory)
        query.insert(QStringLiteral("inventoryVersion"), inventoryVersion());
    query.insert(QStringLiteral("requiredResources"), std::move(resources));
    return query;
}

QCoro::Task<JsonObject> RebuildHttp::preflight(QString targetTenantId, QStringList requiredResources,
                                               TenantTestDataClearMode mode) {
    Options options;
    options.query = clearQuery(targetTenantId, requiredResources, mode, false);
    auto reading = request(preflightRoute(), std::move(options));
    const JsonValue result = co_await std::move(reading);
    co_return RebuildTemplateReader::object(result);
}

QCoro::Task<TenantTestDataClearResult> RebuildHttp::clear(QString targetTenantId, QStringList requiredResources,
                                                          TenantTestDataClearMode mode) {
    Options options;
    options.query = clearQuery(targetTenantId, requiredResources, mode, true);
    options.write = true;
    bool malformed = false;
    TenantTestDataClearResult result;
    try {
        auto clearing = request(clearRoute(), std::move(options));
        const JsonValue reply = co_await std::move(clearing);
        result = TenantTestDataClearResult::fromReply(RebuildTemplateReader::object(reply), targetTenantId, mode);
    } catch (const FormatException&) {
        malformed = true;
    }
    // The clear was sent: a receipt that cannot be read leaves its effect unknown.
    if (malformed)
        throw RebuildHttpFailure(RebuildWriteState::unknown, clearRoute(), std::nullopt);
    co_return result;
}
