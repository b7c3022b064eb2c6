#pragma once

#include "dao/http_response.h"
#include "utils/enum_table.h"

#include <exception>
#include <optional>

enum class HttpErrorKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,  // a status the request's status check refuses (by default outside 200..299)
    cancel,
    connectionError,
    unknown,
};
const EnumTable<HttpErrorKind>& httpErrorKinds();

// What a transport failure came from, for callers that must tell a broken socket, a TLS
// failure, a time-out and a broken HTTP exchange apart.
enum class HttpTransportCause { none, socket, tls, timeout, protocol };
const EnumTable<HttpTransportCause>& httpTransportCauses();

// The client's failure: its kind, the request, the reply when there was one, and the
// cause when another error made the request fail (an interceptor's refusal, a body that
// could not be decoded).
class HttpException : public std::exception {
public:
    HttpException(HttpErrorKind kind, HttpRequest request, QString message,
                  std::optional<HttpResponse> response = std::nullopt, std::exception_ptr cause = nullptr);

    HttpErrorKind kind() const { return _kind; }
    const QString& message() const { return _message; }
    const HttpRequest& request() const { return _request; }
    const std::optional<HttpResponse>& response() const { return _response; }
    std::exception_ptr cause() const { return _cause; }
    // The reply's status, when there was a reply.
    std::optional<int> statusCode() const;
    const char* what() const noexcept override { return _what.constData(); }

    // Wraps anything thrown inside the client as its failure of kind unknown (an
    // HttpException is returned unchanged).
    static HttpException fromCurrentException(const HttpRequest& request);

    HttpTransportCause transportCause() const { return _transportCause; }
    void setTransportCause(HttpTransportCause cause) { _transportCause = cause; }
    // The one mapping of a QNetworkReply::NetworkError code to its cause.
    static HttpTransportCause transportCauseOf(int networkError);

private:
    HttpErrorKind _kind;
    HttpRequest _request;
    QString _message;
    std::optional<HttpResponse> _response;
    std::exception_ptr _cause;
    HttpTransportCause _transportCause = HttpTransportCause::none;
    QByteArray _what;
};
