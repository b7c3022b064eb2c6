#include "dao/http_exception.h"

#include "utils/errors.h"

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
