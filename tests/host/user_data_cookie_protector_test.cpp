#include "user_data_cookie_protector.h"

#include "dao/persistent_cookie_jar.h"
#include "fake_host_platform.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QFile>
#include <QNetworkCookie>
#include <QTemporaryDir>
#include <memory>

namespace {

class UserDataCookieProtectorTest : public ::testing::Test {
protected:
    QByteArray fileBytes() const {
        QFile file(QDir(dir.path()).filePath(PersistentCookieJar::fileName()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QNetworkCookie sessionCookie() {
        QNetworkCookie cookie("SESSION", "s3cr3t-session-value");
        cookie.setDomain(QStringLiteral("mes.tarno.example"));
        cookie.setPath(QStringLiteral("/"));
        cookie.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(7));
        return cookie;
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeHostPlatform> platform = std::make_shared<FakeHostPlatform>();
    std::shared_ptr<const CookieStoreProtector> protector =
        std::make_shared<UserDataCookieProtector>(platform);
};

TEST_F(UserDataCookieProtectorTest, TheCookieFileIsEncryptedForTheUserAndReadBack) {
    {
        PersistentCookieJar jar(dir.path(), protector);
        ASSERT_TRUE(jar.insertCookie(sessionCookie()));
    }
    const QByteArray stored = fileBytes();
    EXPECT_TRUE(stored.startsWith("user:"));
    EXPECT_FALSE(stored.contains("s3cr3t-session-value"));

    PersistentCookieJar reopened(dir.path(), protector);
    const QList<QNetworkCookie> cookies =
        reopened.cookiesForUrl(QUrl(QStringLiteral("https://mes.tarno.example/")));
    ASSERT_EQ(cookies.size(), 1);
    EXPECT_EQ(cookies[0].value(), QByteArray("s3cr3t-session-value"));
}

TEST_F(UserDataCookieProtectorTest, AFileTheUserCannotDecryptLeavesTheJarEmpty) {
    {
        // Written without the protection (another account's copy, or an older plain file).
        PersistentCookieJar plain(dir.path());
        ASSERT_TRUE(plain.insertCookie(sessionCookie()));
    }
    ASSERT_TRUE(fileBytes().contains("s3cr3t-session-value"));
    PersistentCookieJar jar(dir.path(), protector);
    EXPECT_TRUE(jar.cookiesForUrl(QUrl(QStringLiteral("https://mes.tarno.example/"))).isEmpty());
}

TEST_F(UserDataCookieProtectorTest, WhenTheProtectionRefusesNothingIsWrittenInTheClear) {
    platform->userDataProtection = false;
    PersistentCookieJar jar(dir.path(), protector);
    jar.insertCookie(sessionCookie());
    EXPECT_FALSE(fileBytes().contains("s3cr3t-session-value"));
    EXPECT_THROW(protector->protect("x"), std::runtime_error);
    EXPECT_THROW(protector->unprotect("user:x"), std::runtime_error);
}

}  // namespace
