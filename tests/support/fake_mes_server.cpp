#include "fake_mes_server.h"

#include "test_tls_identity.h"

#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <QUrlQuery>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

// ---- RecordedRequest ------------------------------------------------------

QString RecordedRequest::queryValue(const QString& key) const {
    for (const auto& [k, v] : query) {
        if (k == key)
            return v;
    }
    return {};
}

QByteArray RecordedRequest::header(const QByteArray& name) const {
    const QByteArray lower = name.toLower();
    for (const auto& [k, v] : headers) {
        if (k == lower)
            return v;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    const QByteArray lower = name.toLower();
    for (const auto& h : headers) {
        if (h.first == lower)
            return true;
    }
    return false;
}

JsonValue RecordedRequest::json() const {
    return JsonReader::parse(body);
}

// ---- FakeReply ------------------------------------------------------------

FakeReply FakeReply::json(const JsonValue& value, int status) {
    FakeReply r;
    r.status = status;
    r.body = JsonWriter::writeUtf8(value);
    return r;
}

FakeReply FakeReply::envelope(bool success, const JsonValue& result, const QString& message,
                              std::optional<int> errorCode, int status) {
    JsonObject o;
    o.insert(QStringLiteral("success"), success);
    o.insert(QStringLiteral("message"), message.isNull() ? JsonValue() : JsonValue(message));
    o.insert(QStringLiteral("errorCode"), errorCode ? JsonValue(*errorCode) : JsonValue());
    o.insert(QStringLiteral("result"), result);
    return json(JsonValue(std::move(o)), status);
}

FakeReply FakeReply::success(const JsonValue& result, const QString& message) {
    return envelope(true, result, message);
}

FakeReply FakeReply::failure(const QString& message, std::optional<int> errorCode) {
    return envelope(false, {}, message, errorCode);
}

FakeReply FakeReply::noRight(const QString& message) {
    return envelope(false, {}, message, std::nullopt, 297);
}

FakeReply FakeReply::sessionOver(const QString& message, std::optional<int> errorCode) {
    return envelope(false, {}, message, errorCode, 298);
}

FakeReply FakeReply::businessError(const QString& message, std::optional<int> errorCode) {
    return envelope(false, {}, message, errorCode, 299);
}

FakeReply FakeReply::text(int status, const QByteArray& body, const QByteArray& contentType) {
    FakeReply r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

FakeReply& FakeReply::withHeader(const QByteArray& name, const QByteArray& value) {
    headers.append({name, value});
    return *this;
}

// ---- EventStreamChannel ---------------------------------------------------

struct EventStreamChannel::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> pending;
    bool stalled = false;
    bool connected = false;
    bool cutRequested = false;
    bool finishRequested = false;
    bool stopping = false;
    int connections = 0;
    QList<std::pair<QByteArray, QByteArray>> replyHeaders;
};

EventStreamChannel::EventStreamChannel() : _state(std::make_shared<State>()) {}

EventStreamChannel::~EventStreamChannel() {
    std::lock_guard lock(_state->mutex);
    _state->stopping = true;
    _state->wake.notify_all();
}

void EventStreamChannel::push(const QByteArray& bytes) {
    std::lock_guard lock(_state->mutex);
    _state->pending.emplace_back(bytes.constData(), static_cast<size_t>(bytes.size()));
    _state->wake.notify_all();
}

void EventStreamChannel::pushEvent(const QByteArray& event, const QByteArray& data, const QByteArray& id) {
    QByteArray frame = "event:" + event + "\n";
    if (!id.isEmpty())
        frame += "id:" + id + "\n";
    for (const QByteArray& line : data.split('\n'))
        frame += "data:" + line + "\n";
    frame += "\n";
    push(frame);
}

void EventStreamChannel::stall(bool stalled) {
    std::lock_guard lock(_state->mutex);
    _state->stalled = stalled;
    _state->wake.notify_all();
}

void EventStreamChannel::cut() {
    std::lock_guard lock(_state->mutex);
    if (_state->connected)
        _state->cutRequested = true;
    _state->wake.notify_all();
}

void EventStreamChannel::finish() {
    std::lock_guard lock(_state->mutex);
    if (_state->connected)
        _state->finishRequested = true;
    _state->wake.notify_all();
}

int EventStreamChannel::connectionCount() const {
    std::lock_guard lock(_state->mutex);
    return _state->connections;
}

bool EventStreamChannel::isConnected() const {
    std::lock_guard lock(_state->mutex);
    return _state->connected;
}

void EventStreamChannel::setReplyHeaders(QList<std::pair<QByteArray, QByteArray>> headers) {
    std::lock_guard lock(_state->mutex);
    _state->replyHeaders = std::move(headers);
}

// ---- FakeMesServer --------------------------------------------------------

class FakeMesServer::Impl {
public:
    struct Route {
        QString method;  // empty: any
        FakeHandler handler;
        std::shared_ptr<EventStreamChannel> stream;
    };

    Impl(QString basePath, const TestTlsIdentity* tls)
        : basePath(std::move(basePath)), server(makeServer(tls)), secure(tls != nullptr) {
        if (!server->is_valid())
            throw std::runtime_error("the fixture server cannot serve TLS with the given identity");
        auto dispatch = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
        server->Get(".*", dispatch);
        server->Post(".*", dispatch);
        server->Put(".*", dispatch);
        server->Delete(".*", dispatch);
        server->Patch(".*", dispatch);
        server->Options(".*", dispatch);
        server->set_keep_alive_max_count(1000);
        boundPort = server->bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server->listen_after_bind(); });
        while (!server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~Impl() {
        {
            std::lock_guard lock(mutex);
            for (auto& [path, routes] : this->routes) {
                for (auto& r : routes) {
                    if (r.stream) {
                        auto st = r.stream->state();
                        std::lock_guard sl(st->mutex);
                        st->stopping = true;
                        st->wake.notify_all();
                    }
                }
            }
        }
        server->stop();
        if (thread.joinable())
            thread.join();
    }

    static std::unique_ptr<httplib::Server> makeServer(const TestTlsIdentity* tls) {
        if (!tls)
            return std::make_unique<httplib::Server>();
        std::unique_ptr<BIO, decltype(&BIO_free)> certificateBio(
            BIO_new_mem_buf(tls->serverCertificatePem.constData(), int(tls->serverCertificatePem.size())),
            &BIO_free);
        std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(
            BIO_new_mem_buf(tls->serverKeyPem.constData(), int(tls->serverKeyPem.size())), &BIO_free);
        std::unique_ptr<X509, decltype(&X509_free)> certificate(
            PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr), &X509_free);
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
            PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
        if (!certificate || !key)
            throw std::runtime_error("the fixture server's TLS identity is not valid PEM");
        // The server's context takes its own references.
        return std::make_unique<httplib::SSLServer>(certificate.get(), key.get());
    }

    static RecordedRequest record(const httplib::Request& req, const QString& path) {
        RecordedRequest r;
        r.method = QString::fromStdString(req.method);
        r.path = path;
        const std::string& target = req.target;
        const auto q = target.find('?');
        if (q != std::string::npos) {
            r.rawQuery = QString::fromUtf8(target.substr(q + 1));
            // As the real server does, a '+' in the query stands for a space.
            QString raw = r.rawQuery;
            raw.replace(u'+', QStringLiteral("%20"));
            const QUrlQuery query(raw);
            for (const auto& [k, v] : query.queryItems(QUrl::FullyDecoded))
                r.query.append({k, v});
        }
        for (const auto& [k, v] : req.headers)
            r.headers.append({QByteArray::fromStdString(k).toLower(), QByteArray::fromStdString(v)});
        r.body = QByteArray::fromStdString(req.body);
        for (const auto& [key, part] : req.files)
            r.parts.append({QString::fromStdString(part.name), QString::fromStdString(part.filename),
                            QByteArray::fromStdString(part.content_type),
                            QByteArray::fromStdString(part.content)});
        return r;
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        QString path = QString::fromStdString(req.path);
        if (path.startsWith(basePath))
            path = path.mid(basePath.size());
        else if (path.startsWith(u'/'))
            path = path.mid(1);
        RecordedRequest recorded = record(req, path);
        FakeHandler handler;
        std::shared_ptr<EventStreamChannel> stream;
        {
            std::lock_guard lock(mutex);
            recordedRequests.append(recorded);
            auto it = routes.find(path);
            if (it != routes.end()) {
                for (const Route& r : it->second) {
                    if (r.method.isEmpty() || r.method.compare(recorded.method, Qt::CaseInsensitive) == 0) {
                        handler = r.handler;
                        stream = r.stream;
                        break;
                    }
                }
            }
            if (!handler && !stream)
                handler = fallback;
        }
        if (stream) {
            serveStream(stream, res);
            return;
        }
        FakeReply reply = handler ? handler(recorded) : FakeReply::text(404, "no route: " + path.toUtf8());
        res.status = reply.status;
        for (const auto& [k, v] : reply.headers)
            res.set_header(k.toStdString(), v.toStdString());
        res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
    }

    static void serveStream(const std::shared_ptr<EventStreamChannel>& channel, httplib::Response& res) {
        auto st = channel->state();
        {
            std::lock_guard lock(st->mutex);
            st->connections += 1;
            st->connected = true;
            st->cutRequested = false;
            st->finishRequested = false;
            for (const auto& [k, v] : st->replyHeaders)
                res.set_header(k.toStdString(), v.toStdString());
        }
        res.set_header("Cache-Control", "no-cache");
        res.set_chunked_content_provider(
            "text/event-stream",
            [st](size_t, httplib::DataSink& sink) {
                std::unique_lock lock(st->mutex);
                st->wake.wait_for(lock, std::chrono::milliseconds(50), [&] {
                    return st->stopping || st->cutRequested || st->finishRequested ||
                           (!st->stalled && !st->pending.empty());
                });
                if (st->stopping || st->cutRequested) {
                    st->connected = false;
                    return false;
                }
                if (!sink.is_writable()) {
                    st->connected = false;
                    return false;
                }
                while (!st->stalled && !st->pending.empty()) {
                    std::string frame = std::move(st->pending.front());
                    st->pending.pop_front();
                    if (!sink.write(frame.data(), frame.size())) {
                        st->connected = false;
                        return false;
                    }
                }
                if (st->finishRequested) {
                    st->connected = false;
                    sink.done();
                }
                return true;
            },
            [st](bool) {
                std::lock_guard lock(st->mutex);
                st->connected = false;
            });
    }

    QString basePath;
    std::unique_ptr<httplib::Server> server;
    bool secure = false;
    int boundPort = 0;
    std::thread thread;
    mutable std::mutex mutex;
    std::map<QString, std::vector<Route>> routes;
    FakeHandler fallback;
    QList<RecordedRequest> recordedRequests;
};

FakeMesServer::FakeMesServer(QString basePath)
    : _impl(std::make_unique<Impl>(std::move(basePath), nullptr)) {}

FakeMesServer::FakeMesServer(const TestTlsIdentity& tls, QString basePath)
    : _impl(std::make_unique<Impl>(std::move(basePath), &tls)) {}
FakeMesServer::~FakeMesServer() = default;

int FakeMesServer::port() const {
    return _impl->boundPort;
}

QString FakeMesServer::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(_impl->secure ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(_impl->boundPort)
        .arg(_impl->basePath);
}

void FakeMesServer::route(const QString& path, FakeHandler handler) {
    route(QString(), path, std::move(handler));
}

void FakeMesServer::route(const QString& method, const QString& path, FakeHandler handler) {
    std::lock_guard lock(_impl->mutex);
    auto& list = _impl->routes[path];
    // A later route for the same method replaces the earlier one.
    std::erase_if(list,
                  [&](const Impl::Route& r) { return r.method.compare(method, Qt::CaseInsensitive) == 0; });
    list.insert(list.begin(), Impl::Route{method, std::move(handler), nullptr});
}

FakeHandler FakeMesServer::handler(const QString& path) const {
    std::lock_guard lock(_impl->mutex);
    const auto it = _impl->routes.find(path);
    if (it == _impl->routes.end())
        return {};
    for (const Impl::Route& r : it->second) {
        if (r.method.isEmpty())
            return r.handler;
    }
    return {};
}

void FakeMesServer::routeJson(const QString& path, const JsonValue& value) {
    route(path, [value](const RecordedRequest&) { return FakeReply::json(value); });
}

void FakeMesServer::routeSuccess(const QString& path, const JsonValue& result) {
    route(path, [result](const RecordedRequest&) { return FakeReply::success(result); });
}

std::shared_ptr<EventStreamChannel> FakeMesServer::eventStream(const QString& path) {
    auto channel = std::make_shared<EventStreamChannel>();
    std::lock_guard lock(_impl->mutex);
    auto& list = _impl->routes[path];
    list.clear();
    list.push_back(Impl::Route{QString(), nullptr, channel});
    return channel;
}

void FakeMesServer::setFallback(FakeHandler handler) {
    std::lock_guard lock(_impl->mutex);
    _impl->fallback = std::move(handler);
}

QList<RecordedRequest> FakeMesServer::requests() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->recordedRequests;
}

QList<RecordedRequest> FakeMesServer::requests(const QString& path) const {
    QList<RecordedRequest> out;
    for (const auto& r : requests()) {
        if (r.path == path)
            out.append(r);
    }
    return out;
}

std::optional<RecordedRequest> FakeMesServer::lastRequest(const QString& path) const {
    const auto list = requests(path);
    if (list.isEmpty())
        return std::nullopt;
    return list.last();
}

int FakeMesServer::requestCount(const QString& path) const {
    return static_cast<int>(requests(path).size());
}

void FakeMesServer::clearRequests() {
    std::lock_guard lock(_impl->mutex);
    _impl->recordedRequests.clear();
}
