#pragma once

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/relay_records.h"
#include "dao/http_cancel_token.h"
#include "dao/http_request.h"
#include "dao/http_response.h"
#include "mes_transport/mes_response_classifier.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class HttpClient;
class RelaySessionTransport;

// One relayed request: its attempt id, its metadata header and its cancellation.
class RelayAttempt : public std::enable_shared_from_this<RelayAttempt> {
public:
    RelayAttempt(RelaySessionTransport* transport, QString attemptId, QString metadataJson,
                 HttpCancelToken token);

    const QString& attemptId() const { return _attemptId; }
    const QString& metadataJson() const { return _metadataJson; }
    const HttpCancelToken& token() const { return _token; }
    bool completed() const { return _completed; }
    bool cancelled() const { return _cancelled; }

    // A POST of the body with the attempt's metadata header.
    QCoro::Task<HttpResponse> post(QString path, JsonValue body, HttpResponseType responseType);
    // The attempt is over; it is never cancelled on the server after this.
    void complete();
    // Asks the server, once and detached, to cancel the attempt; gives up after 2 s. Never fails.
    void cancel();

private:
    friend class RelaySessionTransport;
    RelaySessionTransport* _transport;
    QString _attemptId;
    QString _metadataJson;
    HttpCancelToken _token;
    int _listener = 0;
    bool _completed = false;
    bool _cancelled = false;
};

// The channel to the manufacturing server's model relay: its own client without interceptors,
// the session cookie taken once, five allowed paths, and the relay's failures as model-turn
// failures.
class RelaySessionTransport {
public:
    static constexpr std::chrono::milliseconds cancelBound{2000};

    // Takes the session cookie of the app's client now, once.
    static std::unique_ptr<RelaySessionTransport> fromMesDio(
        const HttpClient& app, std::function<bool()> isCurrent, std::function<void()> onBillingFailure,
        std::optional<MesResponseClassifier> classifier = {});
    ~RelaySessionTransport();

    // ModelTurnFailure "provider_client_error" "转发关联信息无效。" for metadata over 2048
    // characters or not ASCII.
    std::shared_ptr<RelayAttempt> begin(const AiMetadata& metadata, HttpCancelToken token);
    QCoro::Task<AiStatus> status(QString attemptId, HttpCancelToken token);
    QCoro::Task<HttpResponse> response(QString requestId, HttpCancelToken token);
    // The relay's failure for a status and a reply body (either may be absent). Never retryable.
    ModelTurnFailure failure(std::optional<int> status, const JsonValue& body) const;
    void reportBillingFailure();
    void dispose();
    bool disposed() const { return _disposed; }

    // A version-4 UUID in lower case from the secure random source.
    static QString newRelayAttemptId();
    // The five paths, without a leading "/".
    static const QStringList& relayPaths();

    struct Call {
        QString method = QStringLiteral("GET");
        HttpBody body;
        std::optional<QString> metadata;
        HttpQuery query;
        QString accept;
        HttpResponseType responseType = HttpResponseType::json;
    };
    // The common path of every relay call.
    QCoro::Task<HttpResponse> request(QString path, HttpCancelToken token, Call call);

private:
    RelaySessionTransport(std::unique_ptr<HttpClient> client, std::optional<QString> cookie,
                          std::function<bool()> isCurrent, std::function<void()> onBillingFailure,
                          MesResponseClassifier classifier);
    void ensureCurrent() const;
    void forget(RelayAttempt* attempt);
    friend class RelayAttempt;

    std::unique_ptr<HttpClient> _client;
    std::optional<QString> _cookie;
    std::function<bool()> _isCurrent;
    std::function<void()> _onBillingFailure;
    MesResponseClassifier _classifier;
    QList<std::shared_ptr<RelayAttempt>> _attempts;
    bool _disposed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);  // read by requests still running
};
