#pragma once

#include "dao/http_cancel_token.h"
#include "utils/json_value.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

struct HostExecutionOrigin;

// Request headers in the order they were added; names compare without regard to case.
class HttpHeaders {
public:
    using Entry = std::pair<QString, QString>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    // Replaces the value in place when the name exists, else appends.
    void set(const QString& name, const QString& value);
    // Appends even when the name exists (reply headers such as Set-Cookie repeat).
    void append(const QString& name, const QString& value);
    bool remove(const QString& name);  // every entry of the name
    bool contains(const QString& name) const;
    // The first value of the name; a null string when absent.
    QString value(const QString& name) const;
    QStringList values(const QString& name) const;
    QStringList names() const;
    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }

    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

private:
    QList<Entry> _entries;
};

// Query parameters in order. A list value repeats its key once per element.
using HttpQuery = QList<std::pair<QString, JsonValue>>;

// A multipart form (file uploads).
struct HttpFormData {
    struct Field {
        QString name;
        QString value;
    };
    struct File {
        QString field;        // form field name, e.g. "file"
        QString fileName;     // the name the server is told
        QString path;         // read when the request is sent ...
        QByteArray content;   // ... or these bytes when no path is given
        QString contentType;  // empty: application/octet-stream
    };
    QList<Field> fields;
    QList<File> files;
};

// A request body: none, JSON (sent as application/json), text (sent as
// application/json like the server expects), raw bytes, or a multipart form.
using HttpBody = std::variant<std::monostate, JsonValue, QString, QByteArray, HttpFormData>;

enum class HttpResponseType {
    json,    // a JSON reply is decoded; any other reply becomes text
    plain,   // the body as text
    bytes,   // the body as bytes
    stream,  // the call completes at the reply head; the body arrives through HttpResponse::stream
};

using HttpProgressCallback = std::function<void(qint64 done, qint64 total)>;

// Per-request options; what is left empty comes from the client's base options.
struct HttpRequestOptions {
    QString method;  // empty: GET
    HttpQuery queryParameters;
    HttpBody data;
    HttpHeaders headers;  // override the default headers of the same name
    QVariantMap extra;    // travels with the request inside the client; never sent
    std::optional<HttpResponseType> responseType;
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;  // 0: no limit
    std::function<bool(int status)> validateStatus;
    std::optional<bool> followRedirects;
    std::optional<HttpCancelToken> cancelToken;
    // The agent work on whose behalf the request runs; none for a person's request.
    // (Shared and immutable: one origin serves every request of a capability call.)
    std::shared_ptr<const HostExecutionOrigin> executionOrigin;
    HttpProgressCallback onSendProgress;
    HttpProgressCallback onReceiveProgress;
};

// A request as the interceptors see it: the client's base options merged with the
// request's own.
struct HttpRequest {
    QString method = QStringLiteral("GET");
    QString baseUrl;
    QString path;  // relative to the base URL, or an absolute http(s) URL
    HttpQuery queryParameters;
    HttpBody data;
    HttpHeaders headers;
    QVariantMap extra;
    HttpResponseType responseType = HttpResponseType::json;
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds sendTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};
    std::function<bool(int status)> validateStatus;
    bool followRedirects = true;
    std::optional<HttpCancelToken> cancelToken;
    std::shared_ptr<const HostExecutionOrigin> executionOrigin;
    HttpProgressCallback onSendProgress;
    HttpProgressCallback onReceiveProgress;

    // The full URL: the path appended to the base URL (an absolute path stays as it is)
    // and the query parameters appended, every value encoded.
    QString url() const;
    QUrl uri() const;
    // An extra value that is exactly the boolean true.
    bool extraIsTrue(const QString& key) const;
};

// Joins a request path to a base URL: an http(s) URL stays as it is; any other path is
// appended after the base's last "/" (a leading "/" does not reset the base path).
QString httpJoinUrl(const QString& baseUrl, const QString& path);
// A value encoded as a URL query component: UTF-8, unreserved characters kept, a blank as "+".
QString httpEncodeQueryComponent(const QString& text);
// The text a JSON value is sent as in a query: strings as they are, numbers as their
// text, true/false, "null", containers as JSON.
QString httpQueryValueText(const JsonValue& value);
// "k=v&k=v..." for the parameters; a list value gives one part per element.
QString httpEncodeQuery(const HttpQuery& query);
// Appends an encoded query after "?" or, when the URL already holds one, after "&".
QString httpAppendQuery(const QString& url, const QString& encodedQuery);
