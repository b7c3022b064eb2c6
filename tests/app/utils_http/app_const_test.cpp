#include "utils/app_const.h"
#include "utils/app_scope.h"

#include <gtest/gtest.h>
#include <QScopeGuard>

TEST(AppConstTest, NamesTheEnvironmentOverrideOfEachSetting) {
    EXPECT_EQ(AppConst::environmentName(u"baseUrl"), QStringLiteral("TARNO_BASE_URL"));
    EXPECT_EQ(AppConst::environmentName(u"projectName"), QStringLiteral("TARNO_PROJECT_NAME"));
    EXPECT_EQ(AppConst::environmentName(u"homeShortUrl"), QStringLiteral("TARNO_HOME_SHORT_URL"));
    EXPECT_EQ(AppConst::environmentName(u"ossDomain"), QStringLiteral("TARNO_OSS_DOMAIN"));
    EXPECT_EQ(AppConst::environmentName(u"company"), QStringLiteral("TARNO_COMPANY"));
}

TEST(AppConstTest, KeepsBuiltInDefaultsUnlessTheEnvironmentOverridesThem) {
    const char* names[] = {"TARNO_BASE_URL", "TARNO_PROJECT_NAME", "TARNO_COMPANY", "TARNO_HOME_SHORT_URL",
                           "TARNO_OSS_DOMAIN"};
    QList<std::pair<const char*, QByteArray>> saved;
    for (const char* name : names) {
        saved.append({name, qgetenv(name)});
        qunsetenv(name);
    }
    const auto restore = qScopeGuard([&] {
        for (const auto& [name, value] : saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    });

    const AppConst builtIn = AppConst::fromEnvironment();
    EXPECT_TRUE(builtIn.baseUrl().startsWith(u"https://"));
    EXPECT_TRUE(builtIn.baseUrl().endsWith(u"kyv-qum-webapi/"));
    EXPECT_TRUE(builtIn.ossDomain().startsWith(u"https://"));
    EXPECT_TRUE(builtIn.ossDomain().endsWith(u'/'));
    EXPECT_FALSE(builtIn.homeShortUrl().contains(u"://"));
    EXPECT_FALSE(builtIn.projectName().isEmpty());

    qputenv("TARNO_BASE_URL", "http://127.0.0.1:18080/kyv-qum-webapi");
    qputenv("TARNO_OSS_DOMAIN", "http://127.0.0.1:18081/oss/");
    qputenv("TARNO_PROJECT_NAME", "塔诺演示");
    const AppConst overridden = AppConst::fromEnvironment();
    EXPECT_EQ(overridden.baseUrl(), QStringLiteral("http://127.0.0.1:18080/kyv-qum-webapi/"));
    EXPECT_EQ(overridden.ossDomain(), QStringLiteral("http://127.0.0.1:18081/oss/"));
    EXPECT_EQ(overridden.projectName(), QStringLiteral("塔诺演示"));
    EXPECT_EQ(overridden.company(), builtIn.company());

    // Start-up creates the scope's one instance; later reads get it, whatever they would build.
    AppScope scope;
    const AppScope::Installation installed(scope);
    const AppConst& started = AppConst::initialize(
        AppConst(QStringLiteral("P"), QStringLiteral("https://s/kyv-qum-webapi/"), QStringLiteral("C"),
                 QStringLiteral("h"), QStringLiteral("https://o/")));
    EXPECT_EQ(&AppConst::instance(), &started);
    EXPECT_EQ(AppConst::instance().baseUrl(), QStringLiteral("https://s/kyv-qum-webapi/"));
    EXPECT_EQ(AppConst::instance().projectName(), QStringLiteral("P"));
    EXPECT_EQ(&AppConst::initialize(AppConst::defaults()), &started);
    EXPECT_EQ(AppConst::instance().projectName(), QStringLiteral("P"));
}

TEST(AppConstTest, ColoursDictionaryValuesByTheirWebClass) {
    EXPECT_EQ(AppConst::dicColors().size(), 9);
    EXPECT_EQ(AppConst::dicColors().value(QStringLiteral("font-danger")), QColor::fromRgba(0xFFF22F35));
    EXPECT_EQ(AppConst::dicColors().value(QStringLiteral("font-outsource")), QColor::fromRgba(0xFFCB35D1));
    EXPECT_EQ(AppConst::dicStsColors().size(), 6);
    const StatusColor origin = AppConst::dicStsColors().value(QStringLiteral("sts-origin"));
    EXPECT_EQ(origin.background, QColor::fromRgba(0xFFFDF4EB));
    EXPECT_EQ(origin.foreground, QColor::fromRgba(0xFFFF8507));
    EXPECT_FALSE(AppConst::dicColors().contains(QStringLiteral("sts-origin")));
    EXPECT_FALSE(AppConst::dicStsColors().contains(QStringLiteral("font-danger")));
    EXPECT_FALSE(AppConst::dicColors().contains(QStringLiteral("font-unknown")));
}
