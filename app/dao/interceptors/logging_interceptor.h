#pragma once

#include "dao/http_interceptor.h"

#include <functional>
#include <optional>

class AppClock;

// Times and logs every request with its secrets masked, and turns the server's
// refusals and transport failures into notices and the return to the login screen.
// It never changes a reply into a failure or the other way round.
//
// Request extras it reads: "sensitiveLog" (exactly true: no URL, body or reply in the
// log), "silentError" (exactly true: no notice and no return to the login screen);
// it writes "startTime" (milliseconds since the epoch).
class LoggingInterceptor : public HttpInterceptor {
public:
    using ErrorNotice = std::function<void(const QString& message)>;
    using SessionOver = std::function<void()>;

    LoggingInterceptor(ErrorNotice errorNotice, SessionOver sessionOver, AppClock& clock);

    void onRequest(HttpRequest& request) override;
    void onResponse(HttpResponse& response) override;
    void onError(HttpException& error) override;

    static bool isSensitive(const HttpRequest& request);
    static bool shouldNotifyUser(const HttpRequest& request);

    // The value as it may be logged: secret fields become "<redacted>" whatever they
    // hold, an "endpoint" text loses its query and fragment.
    static JsonValue redactForLog(const JsonValue& value,
                                  const std::optional<QString>& fieldName = std::nullopt);
    // A field named by a secret key (isSecretKeyName of utils/secret_redaction.h).
    static bool isSecretField(const QString& name);
    // The URL with the values of secret query parameters masked.
    static QString redactUrl(const QString& url);
    // The notice a failure shows; nothing for a cancellation.
    static std::optional<QString> errorNotice(const HttpException& error);

    // How many request and reply bodies this interceptor has written out for the log:
    // none while debug lines are off, where the work would be thrown away.
    int bodiesWrittenForLog() const { return _bodiesWritten; }

private:
    void logDuration(const HttpRequest& request) const;
    QString bodyForLog(const HttpBody& body);

    ErrorNotice _errorNotice;
    SessionOver _sessionOver;
    AppClock& _clock;
    int _bodiesWritten = 0;
};
