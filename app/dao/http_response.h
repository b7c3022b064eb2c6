#pragma once

#include "dao/http_request.h"

#include <QObject>
#include <QUrl>
#include <memory>

class HttpByteStream;

// A reply the client accepted or carried in a failure: status, headers and body.
struct HttpResponse {
    HttpRequest request;
    int statusCode = 0;
    QString statusMessage;
    HttpHeaders headers;  // in arrival order; each Set-Cookie line is its own entry
    // The decoded body: JSON for a JSON reply, text for any other reply of type json or
    // plain, null for bytes, streams and an empty JSON body.
    JsonValue data;
    QByteArray bytes;                        // the raw body (not for streams)
    std::shared_ptr<HttpByteStream> stream;  // the body of a stream reply
    QUrl realUri;

    QString header(const QString& name) const { return headers.value(name); }
};
