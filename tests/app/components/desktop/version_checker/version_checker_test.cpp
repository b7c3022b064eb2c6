#include "components/desktop/version_checker/version_checker.h"
#include "components/desktop/version_checker/installer_service.h"
#include "components/desktop/version_checker/method_channel_installer_service.h"
#include "host_channel/standard_method_codec.h"

#include "login_test_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

const QString versionCheckPath = QStringLiteral("application/anon/check_platform_versions.ajax");

// Records what the bar asks of the operating system and answers as told.
class VersionTestInstaller : public InstallerService {
public:
    QCoro::Task<InstallerLaunch> verifyAndRun(QString path, QString publisherSubject) override {
        runs << path;
        subjects << publisherSubject;
        InstallerLaunch launch;
        launch.outcome = outcome;
        if (outcome == InstallerLaunch::Outcome::verificationFailed)
            QFile::remove(path);
        co_return launch;
    }
    void openFolder(QString folder) override { folders << folder; }

    InstallerLaunch::Outcome outcome = InstallerLaunch::Outcome::finished;
    QStringList runs;
    QStringList subjects;
    QStringList folders;
};

TEST(VersionCheckerNameTest, OnlyPlainInstallerNamesBecomeFiles) {
    struct Case {
        const char* address;
        std::optional<QString> name;
    };
    for (const Case& c :
         {Case{"https://d.example.com/a/Tarno-Setup-1.3.exe", QStringLiteral("Tarno-Setup-1.3.exe")},
          Case{"https://d.example.com/setup.exe?v=2", QStringLiteral("setup.exe_v=2")},
          Case{"setup.exe", QStringLiteral("setup.exe")}, Case{"https://d.example.com/a/..", std::nullopt},
          Case{"https://d.example.com/a/", std::nullopt},
          Case{"https://d.example.com/..\\..\\evil.exe", std::nullopt},
          Case{"https://d.example.com/.hidden.exe", std::nullopt},
          Case{"https://d.example.com/安装.exe", std::nullopt}}) {
        EXPECT_EQ(VersionChecker::installerFileName(QString::fromUtf8(c.address)), c.name) << c.address;
    }
}

TEST(MethodChannelInstallerServiceTest, AsksTheHostAndReadsItsAnswer) {
    QList<QByteArray> sent;
    MethodChannelInstallerService service([&](const QByteArray& message) { sent << message; });
    struct Case {
        ChannelMethodResult reply;
        InstallerLaunch::Outcome outcome;
    };
    const std::vector<Case> cases{
        {ChannelSuccess{
             ChannelValue(ChannelMap{{"outcome", "verificationFailed"}, {"error", "invalid signature"}})},
         InstallerLaunch::Outcome::verificationFailed},
        {ChannelSuccess{ChannelValue(ChannelMap{{"outcome", "finished"}, {"error", ""}})},
         InstallerLaunch::Outcome::finished},
        {ChannelError{"install_failed", std::string("boom"), {}}, InstallerLaunch::Outcome::startFailed},
        {ChannelNotImplemented{}, InstallerLaunch::Outcome::startFailed}};
    for (const Case& c : cases) {
        sent.clear();
        LoginPending<InstallerLaunch> run(
            service.verifyAndRun(QStringLiteral("/data/installer/setup.exe"), QStringLiteral("Tarno")));
        ASSERT_EQ(sent.size(), 1);
        const ChannelFrame frame =
            decodeChannelFrame(reinterpret_cast<const std::uint8_t*>(sent[0].constData()),
                               static_cast<std::size_t>(sent[0].size()));
        const ChannelMethodCall call = decodeMethodCall(frame.payload);
        EXPECT_EQ(call.method, "verifyAndRun");
        EXPECT_EQ(*call.arguments.find("path")->asString(), "/data/installer/setup.exe");
        EXPECT_EQ(*call.arguments.find("subject")->asString(), "Tarno");
        EXPECT_FALSE(run.done());
        const ChannelBytes reply =
            encodeChannelFrame({ChannelFrame::Kind::Reply, frame.id, encodeMethodResult(c.reply)});
        service.receive(
            QByteArray(reinterpret_cast<const char*>(reply.data()), static_cast<qsizetype>(reply.size())));
        ASSERT_TRUE(run.wait());
        EXPECT_EQ(run.value().outcome, c.outcome);
    }
}

class VersionCheckerTest : public LoginTest {
protected:
    void TearDown() override {
        bar.reset();
        InfoUtils::setNoticePresenter({});
        LoginTest::TearDown();
    }
    void routeVersions(JsonArray versions) {
        server.route(versionCheckPath,
                     [versions](const RecordedRequest&) { return FakeReply::success(JsonValue(versions)); });
    }
    JsonValue version(const QString& v, bool prompt, const QString& file = QStringLiteral("setup.exe")) {
        JsonObject o{{"platform", "windows"},    {"id", 600},   {"publishDate", "2026-12-01"},
                     {"detail", "修复若干问题"}, {"sts", true}, {"prompt", prompt}};
        o.insert(QStringLiteral("version"), v);
        o.insert(QStringLiteral("downloadUrl"), QString(server.baseUrl() + QStringLiteral("files/") + file));
        return JsonValue(std::move(o));
    }
    VersionChecker& showBar(bool requireHttps = false) {
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            toasts << text;
            return true;
        });
        VersionCheckerOptions options;
        options.downloadFolder = folder.path() + QStringLiteral("/installer");
        options.publisherSubject = QStringLiteral("Tarno Software Co., Ltd.");
        options.installer = &installer;
        options.requireHttps = requireHttps;
        bar = std::make_unique<VersionChecker>(provider->userDetailBLoC(), options);
        bar->resize(480, 200);
        bar->show();
        return *bar;
    }
    void shoot(const QString& name) {
        processEventsFor(std::chrono::milliseconds(10));
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(bar->grab().save(dir + QLatin1Char('/') + name));
    }

    QTemporaryDir folder;
    VersionTestInstaller installer;
    std::unique_ptr<VersionChecker> bar;
    QStringList toasts;
};

TEST_F(VersionCheckerTest, APublishedUserIsCheckedWithTheirEnterprisesAndPromptedVersionsShow) {
    routeSignedIn();
    routeVersions(JsonArray{version(QStringLiteral("1.2.9"), false), version(QStringLiteral("1.3.0"), true)});
    start();
    VersionChecker& checker = showBar();
    provider->userDetailBLoC().update(UserDetailVo::fromJson(JsonValue(user())));
    ASSERT_TRUE(waitUntil([&] { return !checker.showCurrent(); }));
    const auto request = server.lastRequest(versionCheckPath);
    EXPECT_EQ(request->rawQuery, QStringLiteral("curVersionId=503&platform=windows&tenIds=101&tenIds=102"));
    EXPECT_EQ(checker.titleLabel()->text(), QStringLiteral("有新版本：v1.3.0"));
    EXPECT_EQ(checker.mainButton()->text(), QStringLiteral("点击下载"));
    shoot(QStringLiteral("version_checker_new.png"));
    checker.closeButton()->click();
    EXPECT_TRUE(checker.showCurrent());
}

TEST_F(VersionCheckerTest, WithoutEnterprisesOnlyTheManualCheckAsksAndSaysWhenNothingIsNewer) {
    JsonObject lonely = user(JsonArray{});
    lonely.remove(QStringLiteral("tenantList"));
    server.route(QStringLiteral("application/g/update_tenant_list.ajax"),
                 [lonely](const RecordedRequest&) { return FakeReply::json(JsonValue(lonely)); });
    routeVersions(JsonArray{version(QStringLiteral("1.2.3"), false)});
    start();
    VersionChecker& checker = showBar();
    provider->userDetailBLoC().update(UserDetailVo::fromJson(JsonValue(lonely)));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestCount(versionCheckPath), 0);
    // The manual check lists the last version even without a prompt.
    LoginPending<bool> found(checker.doCheckVersion(provider->userDetailBLoC().value(), true));
    ASSERT_TRUE(found.wait());
    EXPECT_TRUE(found.value());
    EXPECT_EQ(server.lastRequest(versionCheckPath)->rawQuery,
              QStringLiteral("curVersionId=503&platform=windows"));

    routeVersions(JsonArray{});
    checker.closeButton()->click();
    checker.checkLink()->click();
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("当前已经是最新版本")); }));
    shoot(QStringLiteral("version_checker_current.png"));
}

TEST_F(VersionCheckerTest, DownloadsIntoThePrivateFolderThenVerifiesAndStarts) {
    routeSignedIn();
    routeVersions(JsonArray{version(QStringLiteral("1.3.0"), true)});
    const QByteArray payload(200000, 'x');
    server.route(QStringLiteral("files/setup.exe"), [payload](const RecordedRequest&) {
        return FakeReply::text(200, payload, "application/octet-stream");
    });
    start();
    VersionChecker& checker = showBar();
    provider->userDetailBLoC().update(UserDetailVo::fromJson(JsonValue(user())));
    ASSERT_TRUE(waitUntil([&] { return !checker.showCurrent(); }));
    checker.mainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return installer.runs.size() == 1; }));
    const QString path = folder.path() + QStringLiteral("/installer/setup.exe");
    EXPECT_EQ(installer.runs, QStringList{path});
    EXPECT_EQ(installer.subjects, QStringList{QStringLiteral("Tarno Software Co., Ltd.")});
    ASSERT_TRUE(waitUntil([&] { return !checker.isInstalling(); }));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), payload);
    EXPECT_EQ(checker.progress(), 100.0);
    EXPECT_TRUE(checker.isDownloaded());
    EXPECT_EQ(checker.mainButton()->text(), QStringLiteral("打开安装"));
    EXPECT_EQ(checker.statusText(), QStringLiteral("下载已完成"));
    // No cookie or tenant header of the app's client travels with the download.
    const auto download = server.lastRequest(QStringLiteral("files/setup.exe"));
    EXPECT_FALSE(download->hasHeader("data-tenant"));
    EXPECT_FALSE(download->hasHeader("Cookie"));

    // A later check finds the file; a failed verification drops it and offers the download again.
    installer.outcome = InstallerLaunch::Outcome::verificationFailed;
    checker.mainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return installer.runs.size() == 2 && !checker.isInstalling(); }));
    EXPECT_FALSE(checker.isDownloaded());
    EXPECT_FALSE(checker.installerPath().has_value());
    EXPECT_EQ(checker.mainButton()->text(), QStringLiteral("点击下载"));
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(VersionCheckerTest, PlainHttpAndOddNamesAreNeverDownloaded) {
    routeSignedIn();
    routeVersions(JsonArray{version(QStringLiteral("1.3.0"), true)});
    start();
    VersionChecker& checker = showBar(true);
    provider->userDetailBLoC().update(UserDetailVo::fromJson(JsonValue(user())));
    ASSERT_TRUE(waitUntil([&] { return !checker.showCurrent(); }));
    for (const QString& address : QStringList{server.baseUrl() + QStringLiteral("files/setup.exe"),
                                              QStringLiteral("https://d.example.com/..")}) {
        LoginPending<QString> download(checker.downloadInstaller(address));
        ASSERT_TRUE(download.wait());
        EXPECT_TRUE(download.failed());
    }
    EXPECT_EQ(server.requestCount(QStringLiteral("files/setup.exe")), 0);
    EXPECT_TRUE(installer.runs.isEmpty());
    EXPECT_EQ(checker.statusText(), QStringLiteral("下载失败，请稍后重试"));
}

}  // namespace
