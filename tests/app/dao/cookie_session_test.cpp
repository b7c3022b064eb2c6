#include "dao/app_dio.h"
#include "dao/cookie_store_protector.h"
#include "dao/http_byte_stream.h"
#include "dao/persistent_cookie_jar.h"
#include "http_test_fixture.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include <sys/stat.h>
#include <QFile>
#include <QNetworkCookie>
#include <QUrl>
#include <algorithm>

namespace {

int cookieSessionFileMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}

// A protector that stands for the platform's encryption: it turns the bytes around and
// marks them, and refuses bytes it did not write.
class CookieSessionTestProtector final : public CookieStoreProtector {
public:
    QByteArray protect(const QByteArray& plain) const override {
        QByteArray out = plain;
        std::reverse(out.begin(), out.end());
        return "P1:" + out;
    }
    QByteArray unprotect(const QByteArray& stored) const override {
        if (!stored.startsWith("P1:"))
            throw StateError(QStringLiteral("not protected by this user"));
        QByteArray out = stored.mid(3);
        std::reverse(out.begin(), out.end());
        return out;
    }
};

QCoro::Task<HttpResponse> cookieSessionGet(AppDio& dio, const QString& path) {
    return dio.get(path);
}

}  // namespace

class CookieSessionTest : public HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        server.route(QStringLiteral("login_check"), [](const RecordedRequest&) {
            return FakeReply::success()
                .withHeader("Set-Cookie", "JSESSIONID=s-1; Path=/kyv-qum-webapi; HttpOnly")
                .withHeader("Set-Cookie", "remember-me=r-1; Max-Age=1209600; Path=/");
        });
        server.route(QStringLiteral("logout"), [](const RecordedRequest&) {
            return FakeReply::success().withHeader("Set-Cookie",
                                                   "JSESSIONID=; Max-Age=0; Path=/kyv-qum-webapi");
        });
        server.routeSuccess(QStringLiteral("application/g/ping.ajax"));
    }

    QByteArray cookieSent(AppDio& client) {
        awaitTask(cookieSessionGet(client, QStringLiteral("application/g/ping.ajax")));
        return server.lastRequest(QStringLiteral("application/g/ping.ajax"))->header("Cookie");
    }
};

TEST_F(CookieSessionTest, KeepsTheSessionAcrossClientsInAnOwnerOnlyFile) {
    // Before the jar exists nothing is stored and nothing is sent.
    awaitTask(dio->post(QStringLiteral("login_check?remember-me=true")));
    EXPECT_FALSE(dio->hasCookieJar());
    EXPECT_EQ(cookieSent(*dio), QByteArray());
    EXPECT_THROW(dio->cookieJar(), StateError);

    dio->setCookieDir(cookieFolder());
    awaitTask(dio->post(QStringLiteral("login_check?remember-me=true")));
    EXPECT_EQ(cookieSent(*dio), "JSESSIONID=s-1; remember-me=r-1");

    const QString file = cookieFolder() + QStringLiteral("/cookies.json");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(cookieSessionFileMode(file), 0600);

    // A client of the next run resumes the session, the session cookie included.
    auto next = makeDio();
    next->setCookieDir(cookieFolder());
    EXPECT_EQ(cookieSent(*next), "JSESSIONID=s-1; remember-me=r-1");

    // The server ending the session cookie removes it from memory and file.
    awaitTask(next->get(QStringLiteral("logout")));
    EXPECT_EQ(cookieSent(*next), "remember-me=r-1");
    auto third = makeDio();
    third->setCookieDir(cookieFolder());
    EXPECT_EQ(cookieSent(*third), "remember-me=r-1");

    // Sign-out deletes every cookie for good.
    third->cookieJar().deleteAll();
    EXPECT_EQ(cookieSent(*third), QByteArray());
    auto fourth = makeDio();
    fourth->setCookieDir(cookieFolder());
    EXPECT_EQ(cookieSent(*fourth), QByteArray());
    EXPECT_EQ(cookieSessionFileMode(file), 0600);
}

TEST_F(CookieSessionTest, StoresCookiesOfErrorRepliesAndKeepsTheCallersOwn) {
    dio->setCookieDir(cookieFolder());
    server.route(QStringLiteral("r/broken.ajax"), [](const RecordedRequest&) {
        return FakeReply::text(500, "down").withHeader("Set-Cookie", "route=b2; Path=/");
    });
    EXPECT_THROW(awaitTask(cookieSessionGet(*dio, QStringLiteral("r/broken.ajax"))), HttpException);
    HttpRequestOptions options;
    options.headers.set(QStringLiteral("Cookie"), QStringLiteral("lang=zh_CN; route=old"));
    awaitTask(dio->dio().get(QStringLiteral("application/g/ping.ajax"), options));
    EXPECT_EQ(server.lastRequest(QStringLiteral("application/g/ping.ajax"))->header("Cookie"),
              "lang=zh_CN; route=b2");
}

TEST_F(CookieSessionTest, TightensALooseJarFileWhenLoading) {
    dio->setCookieDir(cookieFolder());
    awaitTask(dio->post(QStringLiteral("login_check")));
    const QString file = cookieFolder() + QStringLiteral("/cookies.json");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    PersistentCookieJar reopened(cookieFolder());
    EXPECT_EQ(cookieSessionFileMode(file), 0600);
    EXPECT_EQ(reopened.storedCookies().size(), 2);

    // A damaged file costs only the session.
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("[\"JSESSIONID=x\", ");
    damaged.close();
    PersistentCookieJar empty(cookieFolder());
    EXPECT_TRUE(empty.storedCookies().isEmpty());
}

TEST_F(CookieSessionTest, TheJarFileHoldsOnlyWhatTheProtectorWrote) {
    const auto protector = std::make_shared<CookieSessionTestProtector>();
    PersistentCookieJar jar(cookieFolder(), protector);
    jar.setCookiesFromUrl(QNetworkCookie::parseCookies("JSESSIONID=s-secret-1; Path=/"),
                          QUrl(QStringLiteral("http://127.0.0.1/")));
    const QString file = cookieFolder() + QStringLiteral("/cookies.json");
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray bytes = stored.readAll();
    stored.close();
    EXPECT_TRUE(bytes.startsWith("P1:"));
    EXPECT_FALSE(bytes.contains("s-secret-1"));
    EXPECT_EQ(cookieSessionFileMode(file), 0600);

    // The next run with the same protector resumes the session.
    PersistentCookieJar next(cookieFolder(), protector);
    ASSERT_EQ(next.storedCookies().size(), 1);
    EXPECT_EQ(next.storedCookies().first().value(), "s-secret-1");

    // Bytes the protector cannot recover cost only the session.
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stored.write(R"(["JSESSIONID=plain-1; Path=/"])");
    stored.close();
    PersistentCookieJar refused(cookieFolder(), protector);
    EXPECT_TRUE(refused.storedCookies().isEmpty());

    // The client hands its configured protector to its jar.
    QFile::remove(file);
    AppDio::Config config;
    config.baseUrl = server.baseUrl();
    config.clock = &clock;
    config.cookieProtector = protector;
    AppDio client(std::move(config));
    client.setCookieDir(cookieFolder());
    awaitTask(client.post(QStringLiteral("login_check?remember-me=true")));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().startsWith("P1:"));
}

TEST_F(CookieSessionTest, TheEventStreamClientSharesTheSessionAndReadsTheTenantHeader) {
    EXPECT_THROW(dio->createSseDio(), StateError);
    dio->setCookieDir(cookieFolder());
    awaitTask(dio->post(QStringLiteral("login_check")));
    server.route(QStringLiteral("application/g/event_stream.ajax"), [](const RecordedRequest&) {
        return FakeReply::text(200, "event:system.hello\ndata:{}\n\n", "text/event-stream");
    });
    auto sse = dio->createSseDio();
    struct Case {
        const char* name;
        std::optional<QString> header;  // "data-tenant" of the main client
        QVariant override_;
        QByteArray sent;  // empty: refused
    };
    const std::vector<Case> cases = {
        {"tenant stored as text", QStringLiteral("12"), {}, "12"},
        {"no tenant", std::nullopt, {}, {}},
        {"tenant 0", QStringLiteral("0"), {}, {}},
        {"not a number", QStringLiteral("abc"), {}, {}},
        {"integer override wins", QStringLiteral("12"), QVariant(qint64(34)), "34"},
        {"override without header", std::nullopt, QVariant(56), "56"},
        {"text override does not count", QStringLiteral("12"), QVariant(QStringLiteral("78")), "12"},
        {"override 0 refuses", QStringLiteral("12"), QVariant(0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        consoleLines.clear();
        if (c.header)
            dio->setDefaultHeader(QStringLiteral("data-tenant"), *c.header);
        else
            dio->removeDefaultHeader(QStringLiteral("data-tenant"));
        HttpRequestOptions options;
        if (c.override_.isValid())
            options.extra.insert(QStringLiteral("sseTenantOverride"), c.override_);
        if (c.sent.isEmpty()) {
            try {
                awaitTask(sse->get(QStringLiteral("application/g/event_stream.ajax"), options));
                ADD_FAILURE() << "the request must be refused";
            } catch (const HttpException& e) {
                EXPECT_EQ(e.message(), QStringLiteral("SSE requires a selected tenant"));
                ASSERT_TRUE(e.cause());
                EXPECT_THROW(std::rethrow_exception(e.cause()), StateError);
            }
            EXPECT_TRUE(server.requests().isEmpty());
        } else {
            const HttpResponse reply =
                awaitTask(sse->get(QStringLiteral("application/g/event_stream.ajax"), options));
            ASSERT_TRUE(reply.stream);
            const auto wire = server.lastRequest(QStringLiteral("application/g/event_stream.ajax"));
            ASSERT_TRUE(wire);
            EXPECT_EQ(wire->header("data-tenant"), c.sent);
            EXPECT_EQ(wire->header("Cookie"), "JSESSIONID=s-1; remember-me=r-1");
            EXPECT_EQ(wire->header("Accept"), "text/event-stream");
            EXPECT_EQ(wire->header("X-Requested-With"), "XMLHttpRequest");
            EXPECT_EQ(wire->header("X-Client-Instance-Id"), "2f1c7a3e-9b4d-4e8a-a1b2-c3d4e5f60718");
            EXPECT_EQ(wire->header("User-Agent"), AppDio::userAgent().toUtf8());
            EXPECT_EQ(wire->header("User-Platform"), "windows");
        }
        // The event-stream client neither logs nor notifies.
        EXPECT_TRUE(consoleLines.isEmpty());
        EXPECT_TRUE(notices.isEmpty());
    }
}

TEST_F(CookieSessionTest, TheEventStreamStaysOpenThroughLongSilences) {
    dio->setCookieDir(cookieFolder());
    dio->setTenantHeader(9);
    auto channel = server.eventStream(QStringLiteral("application/g/event_stream.ajax"));
    auto sse = dio->createSseDio();
    const HttpResponse reply = awaitTask(sse->get(QStringLiteral("application/g/event_stream.ajax")));
    ASSERT_TRUE(reply.stream);
    clock.advance(std::chrono::minutes(10));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(reply.stream->isFinished());
    channel->pushEvent("system.heartbeat", "{}");
    const auto chunk = awaitTask(reply.stream->next());
    ASSERT_TRUE(chunk);
    EXPECT_TRUE(chunk->contains("system.heartbeat"));

    // The main client, by contrast, gives up on a silent stream after 60 s.
    HttpRequestOptions options;
    options.responseType = HttpResponseType::stream;
    const HttpResponse main =
        awaitTask(dio->dio().get(QStringLiteral("application/g/event_stream.ajax"), options));
    clock.advance(std::chrono::seconds(60));
    ASSERT_TRUE(waitUntil([&] { return main.stream->isFinished(); }));
    ASSERT_TRUE(main.stream->error());
    EXPECT_EQ(main.stream->error()->kind(), HttpErrorKind::receiveTimeout);
}
