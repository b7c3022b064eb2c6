#include "core_state_fixture.h"

#include "dao/http_exception.h"
#include "dao/persistent_cookie_jar.h"
#include "dao/sys_dao.h"
#include "dao/sys_dao_lookups.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"
#include "utils/json_reader.h"
#include "utils/log_util.h"

#include <QDir>
#include <QFile>
#include <QNetworkCookie>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

namespace {

class SysDaoTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        LogUtil::setConsoleSink([this](const QString& line) { logLines << line; });
    }
    void TearDown() override {
        LogUtil::setConsoleSink({});
        CoreStateTest::TearDown();
    }
    BlocProvider& startSignedOut() {
        routeSignedOut();
        return start();
    }
    static FakeReply dictionaryReply() {
        return FakeReply::json(JsonReader::parse(QStringLiteral(
            R"({"Y":{"value":"Y","text":"启用","webClass":"sts-success","orderby":1},"N":{"value":"N","text":"停用"}})")));
    }

    QStringList logLines;
};

TEST_F(SysDaoTest, LoginPostsTheFieldsInOrderAndTheSessionCookieTravelsAfterwards) {
    startSignedOut();
    server.route(QStringLiteral("login_check"), [](const RecordedRequest&) {
        return FakeReply::success(JsonValue(signedInUser()), QStringLiteral("登录成功"))
            .withHeader("Set-Cookie", "JSESSIONID=s-42; Path=/; HttpOnly");
    });
    const CommonMessage reply = awaitTask(SysDao::doLogin(
        QStringLiteral("13800000000"), 1, QStringLiteral("pw"), std::nullopt, QStringLiteral("张三")));
    EXPECT_TRUE(reply.success);
    EXPECT_EQ(reply.message, QStringLiteral("登录成功"));
    EXPECT_EQ(UserDetailVo::fromJson(reply.result).id, QStringLiteral("u-1"));
    const auto login = server.lastRequest(QStringLiteral("login_check"));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->method, QStringLiteral("POST"));
    EXPECT_EQ(login->queryValue(QStringLiteral("remember-me")), QStringLiteral("true"));
    EXPECT_EQ(login->body,
              QByteArray(
                  R"({"username":"13800000000","password":"pw","smscode":null,"viewname":"张三","mode":1})"));

    routeUser(signedInUser());
    awaitTask(SysDao::updateTenantModel());
    EXPECT_TRUE(server.lastRequest(QStringLiteral("application/g/update_tenant_list.ajax"))
                    ->header("cookie")
                    .contains("JSESSIONID=s-42"));
}

TEST_F(SysDaoTest, ARefusedLoginIsAnEnvelopeAndATransportFailurePropagates) {
    startSignedOut();
    server.route(QStringLiteral("login_check"), [](const RecordedRequest&) {
        return FakeReply::failure(QStringLiteral("用户名或密码错误"));
    });
    const CommonMessage refused =
        awaitTask(SysDao::doLogin(QStringLiteral("1"), 0, QStringLiteral("x"), std::nullopt, std::nullopt));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, QStringLiteral("用户名或密码错误"));
    server.route(QStringLiteral("login_check"),
                 [](const RecordedRequest&) { return FakeReply::text(503, "down"); });
    EXPECT_THROW(awaitTask(SysDao::doLogin(QStringLiteral("1"), 0, std::nullopt, QStringLiteral("123456"),
                                           std::nullopt)),
                 HttpException);
}

TEST_F(SysDaoTest, LogoutStopsLiveDataSignsOutAndDeletesTheCookies) {
    BlocProvider& p = startSignedOut();
    dio->cookieJar().insertCookie(QNetworkCookie("JSESSIONID", "s-1"));
    server.routeSuccess(QStringLiteral("logout"));
    factory.stream->calls.clear();
    awaitTask(SysDao::doLogout(stopSession()));
    EXPECT_TRUE(p.session().realtimeStopped());
    EXPECT_EQ(factory.stream->calls, QStringList{QStringLiteral("stop")});
    EXPECT_EQ(server.requestCount(QStringLiteral("logout")), 1);
    EXPECT_TRUE(dio->cookieJar().storedCookies().isEmpty());
}

TEST_F(SysDaoTest, LogoutDeletesTheCookiesEvenWhenTheServerCannotBeReached) {
    BlocProvider& p = startSignedOut();
    dio->cookieJar().insertCookie(QNetworkCookie("JSESSIONID", "s-1"));
    factory.stream->failNext = 1;
    server.route(QStringLiteral("logout"),
                 [](const RecordedRequest&) { return FakeReply::text(502, "gone"); });
    awaitTask(SysDao::doLogout(stopSession()));
    EXPECT_TRUE(dio->cookieJar().storedCookies().isEmpty());
    EXPECT_TRUE(p.session().realtimeStopped());
    EXPECT_TRUE(logLines.filter(QStringLiteral("停止实时通道异常: stream refused")).size() == 1)
        << logLines.join('\n').toStdString();
    EXPECT_EQ(logLines.filter(QStringLiteral("服务端注销异常: ")).size(), 1);
}

TEST_F(SysDaoTest, TheSmsCodeRequestEncodesTheNumber) {
    startSignedOut();
    server.route(QStringLiteral("application/anon/generate_smscode.ajax"), [](const RecordedRequest&) {
        return FakeReply::success({}, QStringLiteral("验证码已发送"));
    });
    const CommonMessage reply = awaitTask(SysDao::generateSmscode(QStringLiteral("+86 138&x=1")));
    EXPECT_TRUE(reply.success);
    const auto request = server.lastRequest(QStringLiteral("application/anon/generate_smscode.ajax"));
    EXPECT_EQ(request->query.size(), 1);
    EXPECT_EQ(request->queryValue(QStringLiteral("username")), QStringLiteral("+86 138&x=1"));
}

TEST_F(SysDaoTest, UserDetailsAreEmptyForARefusalAMalformedBodyOrAFailure) {
    startSignedOut();
    struct Case {
        const char* name;
        FakeReply reply;
        bool signedIn;
    };
    const Case cases[] = {
        {"details", FakeReply::json(JsonValue(signedInUser())), true},
        {"details with success",
         FakeReply::json(JsonReader::parse(QStringLiteral(R"({"success":true,"id":"u-2"})"))), true},
        {"refused",
         FakeReply::json(JsonReader::parse(QStringLiteral(R"({"success":false,"errorCode":103})"))), false},
        {"list body", FakeReply::json(JsonValue(JsonArray{})), false},
        {"wrong type", FakeReply::json(JsonReader::parse(QStringLiteral(R"({"id":5})"))), false},
        {"server error", FakeReply::text(500, "down"), false},
    };
    for (const Case& c : cases) {
        server.route(QStringLiteral("application/g/update_tenant_list.ajax"),
                     [reply = c.reply](const RecordedRequest&) { return reply; });
        const UserDetailVo detail = awaitTask(SysDao::updateTenantModel());
        EXPECT_EQ(detail.id.has_value(), c.signedIn) << c.name;
    }
}

TEST_F(SysDaoTest, ARefusalWithSessionEndSendsTheScreenToTheLogin) {
    startSignedOut();
    QList<QObject*> navigated;
    InfoUtils::setLoginNavigator([&](QObject* from) { navigated.append(from); });
    QWidget screen;
    routeSignedOut();
    awaitTask(SysDao::updateTenantModel(&screen));
    EXPECT_EQ(navigated, QList<QObject*>{&screen});
    awaitTask(SysDao::updateTenantModel());
    EXPECT_EQ(navigated.size(), 1);
    InfoUtils::setLoginNavigator({});
}

TEST_F(SysDaoTest, DictionaryCheckLoadsOnceAndPublishes) {
    BlocProvider& p = startSignedOut();
    server.route(QStringLiteral("application/g/load_dictionary.ajax"),
                 [](const RecordedRequest&) { return dictionaryReply(); });
    QSignalSpy spy(&p.dictionaryBLoC(), &DictionaryBLoC::changed);
    EXPECT_EQ(SysDao::dictionaryCheck(p, QString()), std::nullopt);
    EXPECT_EQ(SysDao::dictionaryCheck(p, QStringLiteral("common_sts")), std::nullopt);
    EXPECT_EQ(SysDao::dictionaryCheck(p, QStringLiteral("common_sts")), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return spy.count() == 1; }));
    EXPECT_EQ(server.requestCount(QStringLiteral("application/g/load_dictionary.ajax")), 1);
    EXPECT_EQ(server.lastRequest(QStringLiteral("application/g/load_dictionary.ajax"))
                  ->queryValue(QStringLiteral("dickey")),
              QStringLiteral("common_sts"));
    const auto held = SysDao::dictionaryCheck(p, QStringLiteral("common_sts"));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->keys(), (QList<QString>{QStringLiteral("Y"), QStringLiteral("N")}));
    EXPECT_EQ(p.dictionaryBLoC().getDicText(QStringLiteral("common_sts"), QStringLiteral("N")),
              QStringLiteral("停用"));
    EXPECT_FALSE(p.dictionaryBLoC().loadingKeys().contains(QStringLiteral("common_sts")));
}

// The lookups a caller hands in, recording what the dao does with them.
class SysDaoTestLookups final : public SysDaoLookups {
public:
    QObject* lookupsLifetime() override { return lifetime.get(); }
    std::optional<DictionaryEntries> heldDictionary(const QString& key) const override {
        return held.contains(key) ? std::optional<DictionaryEntries>(held.value(key)) : std::nullopt;
    }
    bool startDictionaryLoad(const QString& key) override {
        calls.append(QStringLiteral("start ") + key);
        return true;
    }
    void finishDictionaryLoad(const QString& key) override { calls.append(QStringLiteral("finish ") + key); }
    void storeDictionary(const QString& key, const DictionaryEntries& entries) override {
        calls.append(QStringLiteral("store ") + key);
        held.insert(key, entries);
    }
    bool hasLocalDictionary(const QString&) const override { return false; }
    BasicLocalVoPtr heldLocalRecord(const QString&, const QString&) const override { return nullptr; }
    QCoro::Task<BasicLocalVoPtr> resolveHistoricalRecord(QString, QString) override {
        co_return BasicLocalVoPtr();
    }

    std::unique_ptr<QObject> lifetime = std::make_unique<QObject>();
    QHash<QString, DictionaryEntries> held;
    QStringList calls;
};

TEST_F(SysDaoTest, ADictionaryLoadThatOutlivesItsLookupsDropsItsResult) {
    startSignedOut();
    server.route(QStringLiteral("application/g/load_dictionary.ajax"),
                 [](const RecordedRequest&) { return dictionaryReply(); });
    SysDaoTestLookups kept;
    EXPECT_EQ(SysDao::dictionaryCheck(kept, QStringLiteral("common_sts")), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return kept.held.contains(QStringLiteral("common_sts")); }));
    EXPECT_EQ(kept.calls,
              (QStringList{QStringLiteral("start common_sts"), QStringLiteral("finish common_sts"),
                           QStringLiteral("store common_sts")}));

    SysDaoTestLookups gone;
    EXPECT_EQ(SysDao::dictionaryCheck(gone, QStringLiteral("common_sts")), std::nullopt);
    gone.lifetime.reset();  // the state holder goes while the request runs
    ASSERT_TRUE(waitUntil(
        [&] { return server.requestCount(QStringLiteral("application/g/load_dictionary.ajax")) == 2; }));
    processEventsFor(std::chrono::milliseconds(300));  // the reply arrives and is dropped
    EXPECT_EQ(gone.calls, QStringList{QStringLiteral("start common_sts")});
    EXPECT_TRUE(gone.held.isEmpty());
}

TEST_F(SysDaoTest, AFailedDictionaryLoadIsTriedAgainAtTheNextCheck) {
    BlocProvider& p = startSignedOut();
    int calls = 0;
    server.route(QStringLiteral("application/g/load_dictionary.ajax"), [&](const RecordedRequest&) {
        ++calls;
        return calls == 1 ? FakeReply::text(500, "down") : dictionaryReply();
    });
    EXPECT_EQ(SysDao::dictionaryCheck(p, QStringLiteral("biz_task_sts")), std::nullopt);
    ASSERT_TRUE(waitUntil(
        [&] { return !p.dictionaryBLoC().loadingKeys().contains(QStringLiteral("biz_task_sts")); }));
    EXPECT_FALSE(p.dictionaryBLoC().map().contains(QStringLiteral("biz_task_sts")));
    EXPECT_EQ(SysDao::dictionaryCheck(p, QStringLiteral("biz_task_sts")), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return p.dictionaryBLoC().map().contains(QStringLiteral("biz_task_sts")); }));
    EXPECT_EQ(calls, 2);
}

TEST_F(SysDaoTest, DictionaryCheckAwaitHonoursReloadAndCacheResult) {
    BlocProvider& p = startSignedOut();
    server.route(QStringLiteral("application/g/load_dictionary.ajax"),
                 [](const RecordedRequest&) { return dictionaryReply(); });
    try {
        awaitTask(SysDao::dictionaryCheckAwait(p, QString()));
        ADD_FAILURE() << "no failure";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("dickey is empty"));
    }
    const DictionaryEntries loaded =
        awaitTask(SysDao::dictionaryCheckAwait(p, QStringLiteral("common_sts"), false));
    EXPECT_EQ(loaded.size(), 2);
    EXPECT_FALSE(p.dictionaryBLoC().map().contains(QStringLiteral("common_sts")));
    awaitTask(SysDao::dictionaryCheckAwait(p, QStringLiteral("common_sts")));
    EXPECT_TRUE(p.dictionaryBLoC().map().contains(QStringLiteral("common_sts")));
    EXPECT_EQ(server.requestCount(QStringLiteral("application/g/load_dictionary.ajax")), 2);
    awaitTask(SysDao::dictionaryCheckAwait(p, QStringLiteral("common_sts")));
    EXPECT_EQ(server.requestCount(QStringLiteral("application/g/load_dictionary.ajax")), 2);
    awaitTask(SysDao::dictionaryCheckAwait(p, QStringLiteral("common_sts"), true, true));
    EXPECT_EQ(server.requestCount(QStringLiteral("application/g/load_dictionary.ajax")), 3);

    server.route(QStringLiteral("application/g/load_dictionary.ajax"),
                 [](const RecordedRequest&) { return FakeReply::businessError(QStringLiteral("无此字典")); });
    try {
        awaitTask(SysDao::dictionaryCheckAwait(p, QStringLiteral("nope")));
        ADD_FAILURE() << "no failure";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("加载数据字典失败：nope"));
    }
}

TEST_F(SysDaoTest, LocalCheckAwaitAnswersFromTheDictionaryElseTheResolver) {
    BlocProvider& p = startSignedOut();
    p.local(QStringLiteral("customer"))
        ->add(CoreStateTestRecord::make(QStringLiteral("c1"), QStringLiteral("甲客户")));
    factory.cache->historical.insert(QStringLiteral("customer/c2"),
                                     CoreStateTestRecord::make("c2", "旧客户"));
    EXPECT_EQ(awaitTask(SysDao::localCheckAwait(p, QStringLiteral("customer"), QStringLiteral("c1")))->name,
              QStringLiteral("甲客户"));
    EXPECT_EQ(awaitTask(SysDao::localCheckAwait(p, QStringLiteral("customer"), QStringLiteral("c2")))->name,
              QStringLiteral("旧客户"));
    EXPECT_EQ(awaitTask(SysDao::localCheckAwait(p, QStringLiteral("customer"), QStringLiteral("c3"))),
              nullptr);
    EXPECT_EQ(awaitTask(SysDao::localCheckAwait(p, QStringLiteral("customer"), std::nullopt)), nullptr);
    EXPECT_FALSE(factory.cache->calls.contains(QStringLiteral("resolve:customer/c1")));
    EXPECT_THROW(awaitTask(SysDao::localCheckAwait(p, QStringLiteral("nothing"), QStringLiteral("x"))),
                 ArgumentError);

    awaitTask(SysDao::localCheckOne(p, QStringLiteral("boom")));
    EXPECT_EQ(logLines.filter(QStringLiteral("历史基础数据加载失败: resolver broke")).size(), 1);
    awaitTask(SysDao::localCheckOne(p, QStringLiteral("u7")));
    EXPECT_TRUE(factory.cache->calls.contains(QStringLiteral("resolve:unit/u7")));
}

JsonValue sysDaoTestVersion(int id, bool prompt) {
    return JsonValue(JsonObject{{QStringLiteral("platform"), "windows"},
                                {QStringLiteral("id"), id},
                                {QStringLiteral("version"), QStringLiteral("5.0.%1").arg(id % 100)},
                                {QStringLiteral("publishDate"), "2026-01-01"},
                                {QStringLiteral("prompt"), prompt}});
}

TEST_F(SysDaoTest, TheUpdateCheckSendsTheBuildAndTenantsAndPicksTheLastVersion) {
    startSignedOut();
    const QString path = QStringLiteral("application/anon/check_platform_versions.ajax");
    server.route(path, [](const RecordedRequest&) {
        return FakeReply::success(
            JsonValue(JsonArray{sysDaoTestVersion(504, false), sysDaoTestVersion(505, false)}));
    });
    EXPECT_EQ(awaitTask(SysDao::checkPlatformVersion(false, QList<qint64>{})), std::nullopt);
    const auto latest = awaitTask(SysDao::checkPlatformVersion(true, QList<qint64>{7, 3}));
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->id, 505);
    const auto request = server.lastRequest(path);
    EXPECT_EQ(request->query,
              (QList<std::pair<QString, QString>>{
                  {"curVersionId", "503"}, {"platform", "windows"}, {"tenIds", "7"}, {"tenIds", "3"}}));

    server.route(path, [](const RecordedRequest&) {
        return FakeReply::success(
            JsonValue(JsonArray{sysDaoTestVersion(504, true), sysDaoTestVersion(505, false)}));
    });
    EXPECT_EQ(awaitTask(SysDao::checkPlatformVersion(false, std::nullopt))->id, 505);

    struct Case {
        const char* name;
        FakeReply reply;
    };
    const Case nothing[] = {
        {"refused", FakeReply::failure(QStringLiteral("no"))},
        {"empty", FakeReply::success(JsonValue(JsonArray{}))},
        {"not a list", FakeReply::success(JsonValue(QStringLiteral("x")))},
        {"status 404", FakeReply::text(404, "missing")},
        {"status 500", FakeReply::text(500, "down")},
    };
    for (const Case& c : nothing) {
        server.route(path, [reply = c.reply](const RecordedRequest&) { return reply; });
        EXPECT_EQ(awaitTask(SysDao::checkPlatformVersion(true, std::nullopt)), std::nullopt) << c.name;
    }
}

TEST_F(SysDaoTest, FilesOfTheServerComeThroughTheClientAndOtherHostsMustBeHttps) {
    startSignedOut();
    server.route(QStringLiteral("files/a.bin"), [](const RecordedRequest&) {
        return FakeReply::text(200, QByteArray("\x01\x02payload", 9), "application/octet-stream");
    });
    EXPECT_EQ(awaitTask(SysDao::getFileByUrl(QStringLiteral("files/a.bin"))),
              QByteArray("\x01\x02payload", 9));
    EXPECT_EQ(awaitTask(SysDao::getFileByUrl(server.baseUrl() + QStringLiteral("files/a.bin"))),
              QByteArray("\x01\x02payload", 9));

    server.route(QStringLiteral("files/empty"),
                 [](const RecordedRequest&) { return FakeReply::text(204, ""); });
    try {
        awaitTask(SysDao::getFileByUrl(QStringLiteral("files/empty")));
        ADD_FAILURE() << "no failure";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("文件获取失败"));
    }

    // Another host over plain http is refused before anything is sent.
    const QString foreign =
        QStringLiteral("http://localhost:%1/kyv-qum-webapi/files/a.bin").arg(server.port());
    const int before = server.requestCount(QStringLiteral("files/a.bin"));
    EXPECT_THROW(awaitTask(SysDao::getFileByUrl(foreign)), ArgumentError);
    EXPECT_THROW(awaitTask(SysDao::getFileByUrl(QStringLiteral("file:///etc/passwd"))), ArgumentError);
    EXPECT_EQ(server.requestCount(QStringLiteral("files/a.bin")), before);
}

TEST_F(SysDaoTest, DownloadReportsProgressAndEndsAt100) {
    startSignedOut();
    const QByteArray content(200000, 'x');
    server.route(QStringLiteral("files/big.bin"), [content](const RecordedRequest&) {
        return FakeReply::text(200, content, "application/octet-stream");
    });
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("big.bin"));
    QList<double> progress;
    const DownloadResult result = awaitTask(SysDao::downloadFileWithDio(
        HttpCancelToken(), QStringLiteral("files/big.bin"), [&](double p) { progress.append(p); }, target));
    EXPECT_EQ(result, DownloadResult::completed);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 100.0);
    for (double p : progress)
        EXPECT_TRUE(p >= 0 && p <= 100) << p;
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
}

TEST_F(SysDaoTest, ACancelledDownloadIsReportedAsCancelledNotAsDone) {
    startSignedOut();
    server.route(QStringLiteral("files/a.bin"), [](const RecordedRequest&) {
        return FakeReply::text(200, "data", "application/octet-stream");
    });
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("a.bin"));
    HttpCancelToken token;
    token.cancel();
    QList<double> progress;
    const DownloadResult result = awaitTask(SysDao::downloadFileWithDio(
        token, QStringLiteral("files/a.bin"), [&](double p) { progress.append(p); }, target));
    EXPECT_EQ(result, DownloadResult::cancelled);
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(SysDaoTest, AFailedDownloadReportsMinusOneThrowsAndLeavesNoFile) {
    startSignedOut();
    server.route(QStringLiteral("files/gone"),
                 [](const RecordedRequest&) { return FakeReply::text(500, "down"); });
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("gone.bin"));
    QList<double> progress;
    EXPECT_THROW(
        awaitTask(SysDao::downloadFileWithDio(
            HttpCancelToken(), QStringLiteral("files/gone"), [&](double p) { progress.append(p); }, target)),
        HttpException);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), -1);
    EXPECT_FALSE(QFile::exists(target));

    progress.clear();
    EXPECT_THROW(awaitTask(SysDao::downloadFileWithDio(
                     HttpCancelToken(), QStringLiteral("files/gone"), [&](double p) { progress.append(p); },
                     folder.filePath(QStringLiteral("../escape.bin")))),
                 ArgumentError);
    EXPECT_EQ(progress, QList<double>{-1});
}

TEST_F(SysDaoTest, SavePathsFromOutsideNamesStayInTheirFolder) {
    const QString folder = QStringLiteral("/data/Tarno/files");
    struct Case {
        QString name;
        std::optional<QString> path;
    };
    const Case cases[] = {
        {QStringLiteral("报表.pdf"), folder + QStringLiteral("/报表.pdf")},
        {QStringLiteral("../../etc/passwd"), folder + QStringLiteral("/passwd")},
        {QStringLiteral("..\\..\\boot.ini"), folder + QStringLiteral("/boot.ini")},
        {QStringLiteral("/abs/x.txt"), folder + QStringLiteral("/x.txt")},
        {QStringLiteral(".."), std::nullopt},
        {QStringLiteral("dir/"), std::nullopt},
        {QStringLiteral("C:evil.exe"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.path) {
            EXPECT_EQ(SysDao::savePathIn(folder, c.name), *c.path) << c.name.toStdString();
        } else {
            EXPECT_THROW(SysDao::savePathIn(folder, c.name), ArgumentError) << c.name.toStdString();
        }
    }
}

}  // namespace
