#include "dao/http_request.h"

#include "utils/json_writer.h"

// ---- HttpHeaders ----------------------------------------------------------------

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries) {
    for (const auto& [name, value] : entries)
        set(name, value);
}

void HttpHeaders::set(const QString& name, const QString& value) {
    for (auto& entry : _entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    _entries.append({name, value});
}

void HttpHeaders::append(const QString& name, const QString& value) {
    _entries.append({name, value});
}

bool HttpHeaders::remove(const QString& name) {
    return _entries.removeIf(
               [&](const Entry& e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; }) > 0;
}

bool HttpHeaders::contains(const QString& name) const {
    for (const auto& entry : _entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString HttpHeaders::value(const QString& name) const {
    for (const auto& entry : _entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return QString();
}

QStringList HttpHeaders::values(const QString& name) const {
    QStringList out;
    for (const auto& entry : _entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            out.append(entry.second);
    }
    return out;
}

QStringList HttpHeaders::names() const {
    QStringList out;
    for (const auto& entry : _entries)
        out.append(entry.first);
    return out;
}

// ---- URL building -------------------------------------------------------------

namespace {

bool httpRequestIsAbsolute(const QString& path) {
    return path.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
           path.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
}

}  // namespace

QString httpJoinUrl(const QString& baseUrl, const QString& path) {
    if (httpRequestIsAbsolute(path) || baseUrl.isEmpty())
        return path;
    if (path.isEmpty())
        return baseUrl;
    const bool baseSlash = baseUrl.endsWith(u'/');
    const bool pathSlash = path.startsWith(u'/');
    if (baseSlash && pathSlash)
        return baseUrl + QStringView(path).mid(1);
    if (!baseSlash && !pathSlash)
        return baseUrl + u'/' + path;
    return baseUrl + path;
}

QString httpEncodeQueryComponent(const QString& text) {
    // toPercentEncoding keeps exactly the unreserved characters A-Z a-z 0-9 - . _ ~
    QByteArray encoded = text.toUtf8().toPercentEncoding();
    encoded.replace("%20", "+");
    return QString::fromLatin1(encoded);
}

QString httpQueryValueText(const JsonValue& value) {
    switch (value.type()) {
        case JsonValue::Type::Null:
            return QStringLiteral("null");
        case JsonValue::Type::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case JsonValue::Type::Number:
            return value.toNumber().text();
        case JsonValue::Type::String:
            return value.toString();
        case JsonValue::Type::Array:
        case JsonValue::Type::Object:
            return JsonWriter::write(value);
    }
    return QString();
}

QString httpEncodeQuery(const HttpQuery& query) {
    QStringList parts;
    for (const auto& [key, value] : query) {
        const QString k = httpEncodeQueryComponent(key);
        if (const JsonArray* list = value.asArray()) {
            for (const JsonValue& element : *list)
                parts.append(k + u'=' + httpEncodeQueryComponent(httpQueryValueText(element)));
        } else {
            parts.append(k + u'=' + httpEncodeQueryComponent(httpQueryValueText(value)));
        }
    }
    return parts.join(u'&');
}

QString httpAppendQuery(const QString& url, const QString& encodedQuery) {
    if (encodedQuery.isEmpty())
        return url;
    return url + (url.contains(u'?') ? u'&' : u'?') + encodedQuery;
}

// ---- HttpRequest ----------------------------------------------------------------

QString HttpRequest::url() const {
    return httpAppendQuery(httpJoinUrl(baseUrl, path), httpEncodeQuery(queryParameters));
}

QUrl HttpRequest::uri() const {
    return QUrl(url(), QUrl::TolerantMode);
}

bool HttpRequest::extraIsTrue(const QString& key) const {
    const auto it = extra.constFind(key);
    return it != extra.constEnd() && it->typeId() == QMetaType::Bool && it->toBool();
}
