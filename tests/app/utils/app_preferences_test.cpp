#include "utils/app_preferences.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

QString appPreferencesTestPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("p.ini"));
}

TEST(AppPreferencesTest, ValuesSurviveReopeningWithTheirTypes) {
    const QString path = appPreferencesTestPath();
    {
        auto prefs = AppPreferences::open(path);
        EXPECT_TRUE(prefs->setInt(QStringLiteral("localTenantId"), 12));
        EXPECT_TRUE(prefs->setBool(QStringLiteral("biz_tag_windows_text_input_enabled"), true));
        EXPECT_TRUE(prefs->setString(QStringLiteral("name"), QStringLiteral("车间, \"一\"")));
        EXPECT_TRUE(prefs->setStringList(QStringLiteral("empty"), {}));
        EXPECT_TRUE(prefs->setStringList(QStringLiteral("one"), {QStringLiteral("a")}));
        EXPECT_TRUE(
            prefs->setStringList(QStringLiteral("two"), {QStringLiteral("a,b"), QStringLiteral("c")}));
        EXPECT_TRUE(prefs->setString(QStringLiteral("print_paper_v1_/x"), QStringLiteral("A4")));
    }
    auto prefs = AppPreferences::open(path);
    EXPECT_EQ(prefs->getInt(QStringLiteral("localTenantId")), 12);
    EXPECT_EQ(prefs->getBool(QStringLiteral("biz_tag_windows_text_input_enabled")), true);
    EXPECT_EQ(prefs->getString(QStringLiteral("name")), QStringLiteral("车间, \"一\""));
    EXPECT_EQ(prefs->getStringList(QStringLiteral("empty")), QStringList{});
    EXPECT_EQ(prefs->getStringList(QStringLiteral("one")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(prefs->getStringList(QStringLiteral("two")),
              (QStringList{QStringLiteral("a,b"), QStringLiteral("c")}));
    EXPECT_EQ(prefs->getString(QStringLiteral("print_paper_v1_/x")), QStringLiteral("A4"));
    // Absent keys and values of another type read as none.
    EXPECT_EQ(prefs->getInt(QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(prefs->getInt(QStringLiteral("name")), std::nullopt);
    EXPECT_EQ(prefs->getBool(QStringLiteral("name")), std::nullopt);
    EXPECT_EQ(prefs->getStringList(QStringLiteral("name")), std::nullopt);
    EXPECT_TRUE(prefs->remove(QStringLiteral("localTenantId")));
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("localTenantId")));
}

TEST(AppPreferencesTest, AMalformedOrUnreadableFileFailsToOpen) {
    const QString path = appPreferencesTestPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General\nnot a key value line\n");
    }
    EXPECT_THROW(AppPreferences::open(path), StateError);
    QFile::remove(path);
    QDir().mkpath(path);  // a folder where the file should be
    EXPECT_THROW(AppPreferences::open(path), StateError);
}

TEST(AppSpTest, PresfFailsBeforeItIsSet) {
    AppSp::setPresf(nullptr);
    EXPECT_FALSE(AppSp::hasPresf());
    EXPECT_THROW(AppSp::presf(), StateError);
    AppSp::setPresf(AppPreferences::open(appPreferencesTestPath()));
    EXPECT_TRUE(AppSp::presf().setBool(QStringLiteral("customer_receivable_summary_visible"), false));
    EXPECT_EQ(AppSp::presf().getBool(QStringLiteral("customer_receivable_summary_visible")), false);
    AppSp::setPresf(nullptr);
}

}  // namespace
