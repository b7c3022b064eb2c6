#include "ai_harness/adapters/provider/mes_provider_runtime_configuration_adapter.h"

#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "dao/http_request.h"
#include "dao/http_response.h"

#include <QSet>
#include <QUrl>
#include <initializer_list>
#include <memory>

namespace {

[[noreturn]] void mesProviderConfigInvalid() {
    throw ProviderRuntimeConfigurationFailure::notConfigured();
}

const JsonObject& mesProviderConfigMap(const JsonValue& value) {
    const JsonObject* object = value.asObject();
    if (!object)
        mesProviderConfigInvalid();
    return *object;
}

void mesProviderConfigKeys(const JsonObject& object, std::initializer_list<const char*> allowed) {
    for (const auto& member : object) {
        bool known = false;
        for (const char* key : allowed)
            known = known || member.first == QLatin1String(key);
        if (!known)
            mesProviderConfigInvalid();
    }
}

QString mesProviderConfigText(const JsonValue& value) {
    const QString* text = value.asString();
    if (!text || text->trimmed().isEmpty())
        mesProviderConfigInvalid();
    return *text;
}

bool mesProviderConfigBool(const JsonValue& value) {
    if (!value.isBool())
        mesProviderConfigInvalid();
    return value.toBool();
}

qint64 mesProviderConfigInt(const JsonValue& value) {
    const JsonNumber* number = value.asNumber();
    if (!number || !number->isInteger())
        mesProviderConfigInvalid();
    return number->toInt();
}

const JsonArray& mesProviderConfigList(const JsonValue& value) {
    const JsonArray* list = value.asArray();
    if (!list)
        mesProviderConfigInvalid();
    return *list;
}

bool mesProviderConfigPresent(const JsonObject& object, QStringView key) {
    return object.contains(key) && !object.value(key).isNull();
}

ProviderConnection mesProviderConfigConnection(const JsonValue& value) {
    const JsonObject& object = mesProviderConfigMap(value);
    mesProviderConfigKeys(object, {"id", "adapter", "transport", "endpoint", "credential"});
    const JsonValue& transportName = object.value(u"transport");
    const auto transport =
        transportName.isString() ? providerTransports().fromCode(transportName.toString()) : std::nullopt;
    if (!transport)
        mesProviderConfigInvalid();
    std::shared_ptr<const ProviderCredential> credential;
    if (mesProviderConfigPresent(object, u"credential")) {
        const JsonObject& fields = mesProviderConfigMap(object.value(u"credential"));
        mesProviderConfigKeys(fields, {"type", "token", "expiresAt"});
        ProviderCredential read{mesProviderConfigText(fields.value(u"type")),
                                mesProviderConfigText(fields.value(u"token"))};
        if (mesProviderConfigPresent(fields, u"expiresAt")) {
            const QString* text = fields.value(u"expiresAt").asString();
            if (!text)
                mesProviderConfigInvalid();
            read.expiresAt = ProviderCredential::strictUtcExpiry(*text);
            if (!read.expiresAt)
                mesProviderConfigInvalid();
        }
        credential = std::make_shared<const ProviderCredential>(std::move(read));
    }
    const QUrl endpoint(mesProviderConfigText(object.value(u"endpoint")), QUrl::StrictMode);
    if (!endpoint.isValid())
        mesProviderConfigInvalid();
    return ProviderConnection{mesProviderConfigText(object.value(u"id")),
                              mesProviderConfigText(object.value(u"adapter")), endpoint, credential,
                              *transport};
}

AllowedProviderModel mesProviderConfigOffering(const JsonValue& value) {
    const JsonObject& object = mesProviderConfigMap(value);
    mesProviderConfigKeys(
        object, {"id", "connectionId", "model", "providerDisplayName", "displayName", "tier", "controls",
                 "capabilities", "contextSubmissionStrategy", "responsesProfile", "contextBudgetTokens",
                 "contextCompactionEnabled", "pricingItemId"});
    AllowedProviderModel offering;
    const JsonObject& controls = mesProviderConfigMap(object.value(u"controls"));
    mesProviderConfigKeys(controls, {"reasoningEffort"});
    if (mesProviderConfigPresent(controls, u"reasoningEffort")) {
        const JsonObject& effort = mesProviderConfigMap(controls.value(u"reasoningEffort"));
        mesProviderConfigKeys(effort, {"default", "allowed"});
        for (const JsonValue& allowed : mesProviderConfigList(effort.value(u"allowed"))) {
            if (!allowed.isString())
                mesProviderConfigInvalid();
            offering.allowedReasoningEfforts << allowed.toString();
        }
        offering.defaultReasoningEffort = mesProviderConfigText(effort.value(u"default"));
    }
    const JsonObject& capabilities = mesProviderConfigMap(object.value(u"capabilities"));
    mesProviderConfigKeys(capabilities, {"toolCalling", "parallelToolCalling", "usage"});
    offering.id = mesProviderConfigText(object.value(u"id"));
    offering.connectionId = mesProviderConfigText(object.value(u"connectionId"));
    offering.model = mesProviderConfigText(object.value(u"model"));
    offering.providerDisplayName = mesProviderConfigText(object.value(u"providerDisplayName"));
    offering.displayName = mesProviderConfigText(object.value(u"displayName"));
    offering.tier = mesProviderConfigText(object.value(u"tier"));
    const auto strategy = providerContextSubmissionStrategies().fromCode(
        object.value(u"contextSubmissionStrategy").isString()
            ? object.value(u"contextSubmissionStrategy").toString()
            : QString());
    if (!strategy)
        mesProviderConfigInvalid();
    offering.contextSubmissionStrategy = *strategy;
    offering.toolCalling = mesProviderConfigBool(capabilities.value(u"toolCalling"));
    offering.parallelToolCalling = mesProviderConfigBool(capabilities.value(u"parallelToolCalling"));
    offering.usage = mesProviderConfigBool(capabilities.value(u"usage"));
    offering.contextBudgetTokens = mesProviderConfigInt(object.value(u"contextBudgetTokens"));
    if (object.contains(u"contextCompactionEnabled"))
        offering.contextCompactionEnabled = mesProviderConfigBool(object.value(u"contextCompactionEnabled"));
    if (object.contains(u"responsesProfile")) {
        const JsonValue& profile = object.value(u"responsesProfile");
        const auto parsed =
            profile.isString() ? providerResponsesProfiles().fromName(profile.toString()) : std::nullopt;
        if (!parsed)
            mesProviderConfigInvalid();
        offering.responsesProfile = *parsed;
    }
    return offering;
}

}  // namespace

MesProviderRuntimeConfigurationAdapter::MesProviderRuntimeConfigurationAdapter(
    HttpClient& http, MesResponseClassifier classifier)
    : _http(http), _classifier(std::move(classifier)) {}

QString MesProviderRuntimeConfigurationAdapter::path() {
    return QStringLiteral("agent/provider/r/runtime_config.ajax");
}

ProviderRuntimeConfigurationSnapshot MesProviderRuntimeConfigurationAdapter::parse(const JsonValue& body) {
    try {
        const JsonObject& object = mesProviderConfigMap(body);
        mesProviderConfigKeys(object, {"revision", "configId", "maxSubagentDepth", "defaultOfferingId",
                                       "connections", "offerings"});
        mesProviderConfigText(object.value(u"configId"));
        QList<ProviderConnection> connections;
        for (const JsonValue& connection : mesProviderConfigList(object.value(u"connections")))
            connections << mesProviderConfigConnection(connection);
        QList<AllowedProviderModel> offerings;
        for (const JsonValue& offering : mesProviderConfigList(object.value(u"offerings")))
            offerings << mesProviderConfigOffering(offering);
        const QString revision = mesProviderConfigText(object.value(u"revision"));
        const qint64 depth = object.contains(u"maxSubagentDepth")
                                 ? mesProviderConfigInt(object.value(u"maxSubagentDepth"))
                                 : 1;
        const QString defaultOffering = mesProviderConfigText(object.value(u"defaultOfferingId"));
        return ProviderRuntimeConfigurationSnapshot(revision, depth, defaultOffering, std::move(connections),
                                                    std::move(offerings));
    } catch (const ProviderRuntimeConfigurationFailure&) {
        throw;
    } catch (...) {
        mesProviderConfigInvalid();
    }
}

QCoro::Task<ProviderRuntimeConfigurationSnapshot> MesProviderRuntimeConfigurationAdapter::load() {
    if (_closed)
        throw ProviderRuntimeConfigurationFailure::notConfigured();
    HttpCancelToken token;
    _pending.append(token);
    std::optional<ProviderRuntimeConfigurationFailure> failure;
    try {
        HttpRequestOptions options;
        options.cancelToken = token;
        options.validateStatus = [](int status) { return status < 600; };
        options.extra.insert(QStringLiteral("silentError"), true);
        options.extra.insert(QStringLiteral("sensitiveLog"), true);
        auto getting = _http.get(path(), std::move(options));
        const HttpResponse reply = co_await std::move(getting);
        _pending.removeAll(token);
        if (const auto classified = _classifier.classify(reply.data, reply.statusCode))
            throw ProviderRuntimeConfigurationFailure(classified->code, classified->message);
        if (_closed)
            throw ProviderRuntimeConfigurationFailure::notConfigured();
        co_return parse(reply.data);
    } catch (const ProviderRuntimeConfigurationFailure& e) {
        failure = e;
    } catch (const HttpException& e) {
        const JsonValue body = e.response() ? e.response()->data : JsonValue(nullptr);
        const std::optional<int> status =
            e.response() ? std::optional<int>(e.response()->statusCode) : std::nullopt;
        const auto classified = _classifier.classify(body, status);
        failure = classified ? ProviderRuntimeConfigurationFailure(classified->code, classified->message)
                             : ProviderRuntimeConfigurationFailure::notConfigured();
    } catch (...) {
        failure = ProviderRuntimeConfigurationFailure::notConfigured();
    }
    _pending.removeAll(token);
    throw *failure;
}

void MesProviderRuntimeConfigurationAdapter::cancelPending() {
    _closed = true;
    const auto pending = _pending;
    _pending.clear();
    for (HttpCancelToken token : pending)
        token.cancel(QStringLiteral("provider configuration closed"));
}
