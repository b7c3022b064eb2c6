#include "services/local_cache/local_cache_api.h"

#include "dao/http_exception.h"
#include "utils/errors.h"
#include "utils/sqlite/sqlite_connection.h"

namespace {

[[noreturn]] void localCacheApiMalformed(QStringView key, QStringView expected) {
    throw FormatException(QStringLiteral("Malformed Local-cache response: \"") + key +
                          QStringLiteral("\" must be ") + expected);
}

const JsonObject& localCacheApiObject(const JsonValue& value, QStringView what) {
    if (value.isNull())
        throw StateError(QStringLiteral("Empty Local-cache response"));
    if (!value.isObject())
        localCacheApiMalformed(what, u"an object");
    return value.toObject();
}

qint64 localCacheApiInteger(const JsonObject& o, QStringView key) {
    const JsonValue& v = o.value(key);
    if (!v.isNumber())
        localCacheApiMalformed(key, u"a number");
    return v.toNumber().toInt();
}

QString localCacheApiString(const JsonObject& o, QStringView key) {
    const JsonValue& v = o.value(key);
    if (!v.isString())
        localCacheApiMalformed(key, u"a string");
    return v.toString();
}

bool localCacheApiBool(const JsonObject& o, QStringView key) {
    const JsonValue& v = o.value(key);
    if (!v.isBool())
        localCacheApiMalformed(key, u"a boolean");
    return v.toBool();
}

std::optional<QString> localCacheApiOptionalString(const JsonObject& o, QStringView key) {
    const JsonValue& v = o.value(key);
    if (v.isNull())
        return std::nullopt;
    if (!v.isString())
        localCacheApiMalformed(key, u"a string or null");
    return v.toString();
}

// An optional array: absent or null means none.
const JsonArray* localCacheApiOptionalArray(const JsonObject& o, QStringView key) {
    const JsonValue& v = o.value(key);
    if (v.isNull())
        return nullptr;
    if (!v.isArray())
        localCacheApiMalformed(key, u"an array or null");
    return &v.toArray();
}

const JsonObject& localCacheApiElement(const JsonValue& v, QStringView key) {
    if (!v.isObject())
        localCacheApiMalformed(key, u"a list of objects");
    return v.toObject();
}

template <class E>
E localCacheApiEnum(const EnumTable<E>& table, const JsonObject& o, QStringView key) {
    const QString text = localCacheApiString(o, key);
    if (const auto value = table.fromName(text))
        return *value;
    throw FormatException(QStringLiteral("Malformed Local-cache response: unknown \"") + key +
                          QStringLiteral("\" ") + text);
}

}  // namespace

namespace LocalCacheProtocol {

QString capabilityPath() {
    return QStringLiteral("local-cache/r/capability.ajax");
}

QString sourcePath(LocalCacheSource source, const char* action) {
    return QStringLiteral("local-cache/r/") + localCacheSources().name(source) + u'/' +
           QLatin1String(action) + QStringLiteral(".ajax");
}

LocalCacheCapability readCapability(const JsonValue& body) {
    const JsonObject& o = localCacheApiObject(body, u"capability");
    LocalCacheCapability capability;
    capability.protocolVersion = localCacheApiInteger(o, u"protocolVersion");
    capability.schemaVersion = localCacheApiInteger(o, u"schemaVersion");
    if (const JsonArray* namespaces = localCacheApiOptionalArray(o, u"namespaces")) {
        for (const JsonValue& element : *namespaces) {
            const JsonObject& n = localCacheApiElement(element, u"namespaces");
            capability.namespaces.push_back(LocalCacheServerNamespaceDefinition{
                localCacheApiString(n, u"namespace"),
                localCacheApiEnum(localCacheRevisionDomains(), n, u"source"),
                localCacheApiEnum(localCacheObjectIdTypes(), n, u"objectIdType"),
                localCacheApiInteger(n, u"schemaVersion"),
                localCacheApiBool(n, u"allowsPhysicalDelete"),
            });
        }
    }
    return capability;
}

LocalCacheHead readHead(const JsonValue& body) {
    const JsonObject& o = localCacheApiObject(body, u"head");
    LocalCacheHead head;
    head.source = localCacheApiEnum(localCacheSources(), o, u"source");
    head.currentRevision = localCacheApiInteger(o, u"currentRevision");
    head.minAvailableRevision = localCacheApiInteger(o, u"minAvailableRevision");
    localCacheApiInteger(o, u"protocolVersion");
    localCacheApiInteger(o, u"schemaVersion");
    return head;
}

LocalCacheChangePage readChangePage(const JsonValue& body) {
    const JsonObject& o = localCacheApiObject(body, u"changes");
    LocalCacheChangePage page;
    page.source = localCacheApiEnum(localCacheSources(), o, u"source");
    page.targetRevision = localCacheApiInteger(o, u"targetRevision");
    page.safeCursor = localCacheApiInteger(o, u"safeCursor");
    page.nextPageToken = localCacheApiOptionalString(o, u"nextPageToken");
    if (const JsonArray* changes = localCacheApiOptionalArray(o, u"changes")) {
        page.changes.reserve(changes->size());
        for (const JsonValue& element : *changes) {
            const JsonObject& c = localCacheApiElement(element, u"changes");
            const QString operation = localCacheApiString(c, u"operation");
            LocalCacheStageEntry entry;
            if (operation == u"upsert") {
                entry.operation = LocalCacheOperation::upsert;
                const JsonValue& payload = c.value(u"payload");
                if (!payload.isObject())
                    localCacheApiMalformed(u"payload", u"an object");
                entry.payload = payload.toObject();
            } else if (operation == u"evict") {
                // An evict's payload, if sent, is not read.
                entry.operation = LocalCacheOperation::evict;
            } else {
                throw StateError(QStringLiteral("Unknown Local-cache operation: ") + operation);
            }
            entry.revision = localCacheApiInteger(c, u"revision");
            entry.namespace_ = localCacheApiString(c, u"namespace");
            entry.objectId = localCacheApiString(c, u"objectId");
            page.changes.append(std::move(entry));
        }
    }
    return page;
}

LocalCacheSnapshotPage readSnapshotPage(JsonValue body) {
    localCacheApiObject(body, u"snapshot");
    JsonObject& o = body.mutableObject();
    LocalCacheSnapshotPage page;
    page.source = localCacheApiEnum(localCacheSources(), o, u"source");
    page.namespace_ = localCacheApiString(o, u"namespace");
    page.baselineRevision = localCacheApiInteger(o, u"baselineRevision");
    page.nextPageToken = localCacheApiOptionalString(o, u"nextPageToken");
    if (localCacheApiOptionalArray(o, u"payloads")) {
        JsonArray& payloads = o.find(u"payloads")->mutableArray();
        page.payloads.reserve(payloads.size());
        for (JsonValue& element : payloads) {
            localCacheApiElement(element, u"payloads");
            page.payloads.append(std::move(element.mutableObject()));
        }
    }
    return page;
}

JsonReadOptions snapshotTextOptions(std::vector<JsonSourceSpan>* spans) {
    JsonReadOptions options;
    options.spans = spans;
    options.spansOfMember = QStringLiteral("payloads");
    return options;
}

LocalCacheSnapshotPage readSnapshotPage(JsonValue body, const QByteArray& text,
                                        const std::vector<JsonSourceSpan>& spans) {
    LocalCacheSnapshotPage page = readSnapshotPage(std::move(body));
    if (static_cast<qsizetype>(spans.size()) != page.payloads.size())
        return page;
    page.payloadTexts.reserve(page.payloads.size());
    for (const JsonSourceSpan& span : spans)
        page.payloadTexts.append(span.canonical ? text.mid(span.offset, span.length) : QByteArray());
    return page;
}

QList<LocalCacheResolvedObject> readResolved(const JsonValue& body) {
    const JsonObject& o = localCacheApiObject(body, u"resolve");
    QList<LocalCacheResolvedObject> objects;
    if (const JsonArray* array = localCacheApiOptionalArray(o, u"objects")) {
        for (const JsonValue& element : *array) {
            const JsonObject& r = localCacheApiElement(element, u"objects");
            LocalCacheResolvedObject object;
            object.objectId = localCacheApiString(r, u"objectId");
            object.state = localCacheApiEnum(localCacheResolvedStates(), r, u"state");
            const JsonValue& payload = r.value(u"payload");
            if (payload.isObject())
                object.payload = payload.toObject();
            else if (!payload.isNull())
                localCacheApiMalformed(u"payload", u"an object or null");
            objects.append(std::move(object));
        }
    }
    return objects;
}

void throwKnownPagingError(int status, const JsonValue& body) {
    const JsonObject* o = body.asObject();
    if (!o)
        return;
    const JsonValue& code = o->value(u"code");
    if (status == 409 && code.isString() && code.toString() == u"LOCAL_CACHE_RESET_REQUIRED") {
        localCacheApiEnum(localCacheSources(), *o, u"source");
        localCacheApiInteger(*o, u"cursor");
        localCacheApiInteger(*o, u"minAvailableRevision");
        localCacheApiInteger(*o, u"currentRevision");
        throw LocalCacheResetRequired();
    }
    if (status == 400 && code.isString() && code.toString() == u"LOCAL_CACHE_INVALID_PAGE_TOKEN")
        throw LocalCacheInvalidPageToken();
}

}  // namespace LocalCacheProtocol

QString localCacheErrorTypeName(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const StateError&) {
        return QStringLiteral("StateError");
    } catch (const ArgumentError&) {
        return QStringLiteral("ArgumentError");
    } catch (const UnsupportedError&) {
        return QStringLiteral("UnsupportedError");
    } catch (const FormatException&) {
        return QStringLiteral("FormatException");
    } catch (const LocalCacheResetRequired&) {
        return QStringLiteral("LocalCacheResetRequired");
    } catch (const LocalCacheInvalidPageToken&) {
        return QStringLiteral("LocalCacheInvalidPageToken");
    } catch (const LocalCacheBackendIncompatible&) {
        return QStringLiteral("LocalCacheBackendIncompatible");
    } catch (const SqliteException&) {
        return QStringLiteral("SqliteException");
    } catch (const HttpException&) {
        return QStringLiteral("HttpException");
    } catch (const std::exception&) {
        return QStringLiteral("Exception");
    } catch (...) {
        return QStringLiteral("Object");
    }
}
