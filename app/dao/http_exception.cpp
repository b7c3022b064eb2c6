#include "dao/http_exception.h"

#include "utils/errors.h"

#include <QNetworkReply>

const EnumTable<HttpErrorKind>& httpErrorKinds() {
    static const EnumTable<HttpErrorKind> table{
        {HttpErrorKind::connectionTimeout, QStringLiteral("connectionTimeout"), 0, QString()},
        {HttpErrorKind::sendTimeout, QStringLiteral("sendTimeout"), 1, QString()},
        {HttpErrorKind::receiveTimeout, QStringLiteral("receiveTimeout"), 2, QString()},
        {HttpErrorKind::badCertificate, QStringLiteral("badCertificate"), 3, QString()},
        {HttpErrorKind::badResponse, QStringLiteral("badResponse"), 4, QString()},
        {HttpErrorKind::cancel, QStringLiteral("cancel"), 5, QString()},
        {HttpErrorKind::connectionError, QStringLiteral("connectionError"), 6, QString()},
        {HttpErrorKind::unknown, QStringLiteral("unknown"), 7, QString()},
    };
    return table;
}

HttpException::HttpException(HttpErrorKind kind, HttpRequest request, QString message,
                             std::optional<HttpResponse> response, std::exception_ptr cause)
    : _kind(kind)
    , _request(std::move(request))
    , _message(std::move(message))
    , _response(std::move(response))
    , _cause(cause)
    , _what(_message.toUtf8()) {}

std::optional<int> HttpException::statusCode() const {
    if (_response)
        return _response->statusCode;
    return std::nullopt;
}

HttpException HttpException::fromCurrentException(const HttpRequest& request) {
    const std::exception_ptr current = std::current_exception();
    try {
        std::rethrow_exception(current);
    } catch (const HttpException& e) {
        return e;
    } catch (const TarnoError& e) {
        return HttpException(HttpErrorKind::unknown, request, e.message(), std::nullopt, current);
    } catch (const std::exception& e) {
        return HttpException(HttpErrorKind::unknown, request, QString::fromUtf8(e.what()), std::nullopt,
                             current);
    } catch (...) {
        return HttpException(HttpErrorKind::unknown, request, QStringLiteral("unknown error"), std::nullopt,
                             current);
    }
}

const EnumTable<HttpTransportCause>& httpTransportCauses() {
    static const EnumTable<HttpTransportCause> table{
        {HttpTransportCause::none, QStringLiteral("none"), 0, QString()},
        {HttpTransportCause::socket, QStringLiteral("socket"), 1, QString()},
        {HttpTransportCause::tls, QStringLiteral("tls"), 2, QString()},
        {HttpTransportCause::timeout, QStringLiteral("timeout"), 3, QString()},
        {HttpTransportCause::protocol, QStringLiteral("protocol"), 4, QString()},
    };
    return table;
}

HttpTransportCause HttpException::transportCauseOf(int networkError) {
    switch (static_cast<QNetworkReply::NetworkError>(networkError)) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::UnknownProxyError:
            return HttpTransportCause::socket;
        case QNetworkReply::SslHandshakeFailedError:
            return HttpTransportCause::tls;
        case QNetworkReply::TimeoutError:
        case QNetworkReply::ProxyTimeoutError:
            return HttpTransportCause::timeout;
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::ProtocolFailure:
        case QNetworkReply::TooManyRedirectsError:
        case QNetworkReply::InsecureRedirectError:
            return HttpTransportCause::protocol;
        default:
            return HttpTransportCause::none;
    }
}
