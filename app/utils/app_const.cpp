#include "utils/app_const.h"

#include "utils/app_scope.h"

#include <memory>

namespace {

QString appConstSetting(QStringView name, const QString& builtIn) {
    const QByteArray value = qgetenv(AppConst::environmentName(name).toLatin1().constData());
    return value.isEmpty() ? builtIn : QString::fromUtf8(value);
}

// Relative request paths are appended to these, so they must end in "/".
QString appConstWithTrailingSlash(QString url) {
    if (!url.isEmpty() && !url.endsWith(u'/'))
        url += u'/';
    return url;
}

}  // namespace

AppConst::AppConst(QString projectName, QString baseUrl, QString company, QString homeShortUrl,
                   QString ossDomain)
    : _projectName(std::move(projectName))
    , _baseUrl(appConstWithTrailingSlash(std::move(baseUrl)))
    , _company(std::move(company))
    , _homeShortUrl(std::move(homeShortUrl))
    , _ossDomain(appConstWithTrailingSlash(std::move(ossDomain))) {}

AppConst AppConst::defaults() {
    return AppConst(QStringLiteral("Tarno"), QStringLiteral("https://mes.tarno.example/kyv-qum-webapi/"),
                    QStringLiteral("Tarno"), QStringLiteral("www.tarno.example"),
                    QStringLiteral("https://oss.tarno.example/"));
}

AppConst AppConst::fromEnvironment() {
    const AppConst d = defaults();
    return AppConst(appConstSetting(u"projectName", d.projectName()),
                    appConstSetting(u"baseUrl", d.baseUrl()), appConstSetting(u"company", d.company()),
                    appConstSetting(u"homeShortUrl", d.homeShortUrl()),
                    appConstSetting(u"ossDomain", d.ossDomain()));
}

const AppConst& AppConst::initialize(const AppConst& values) {
    return AppScope::require().service<AppConst>([&values] { return std::make_unique<AppConst>(values); });
}

const AppConst& AppConst::instance() {
    return AppScope::require().service<AppConst>(
        [] { return std::make_unique<AppConst>(fromEnvironment()); });
}

QString AppConst::environmentName(QStringView settingName) {
    QString out = QStringLiteral("TARNO_");
    for (qsizetype i = 0; i < settingName.size(); ++i) {
        const QChar c = settingName[i];
        if (c.isUpper() && i > 0)
            out += u'_';
        out += c.toUpper();
    }
    return out;
}

const QMap<QString, QColor>& AppConst::dicColors() {
    static const QMap<QString, QColor> colors{
        {QStringLiteral("font-success"), QColor::fromRgba(0xFF2EB49B)},
        {QStringLiteral("font-primary"), QColor::fromRgba(0xFF00C0D2)},
        {QStringLiteral("font-gray"), QColor::fromRgba(0xFFB5B5B5)},
        {QStringLiteral("font-elide"), QColor::fromRgba(0xFFD6D6D6)},
        {QStringLiteral("font-warning"), QColor::fromRgba(0xFFFFCE0A)},
        {QStringLiteral("font-danger"), QColor::fromRgba(0xFFF22F35)},
        {QStringLiteral("font-product"), QColor::fromRgba(0xFF2EB49B)},
        {QStringLiteral("font-purchase"), QColor::fromRgba(0xFFEC9832)},
        {QStringLiteral("font-outsource"), QColor::fromRgba(0xFFCB35D1)},
    };
    return colors;
}

const QMap<QString, StatusColor>& AppConst::dicStsColors() {
    static const QMap<QString, StatusColor> colors{
        {QStringLiteral("sts-gray"), {QColor::fromRgba(0xFFF1F4F9), QColor::fromRgba(0xFF969CA6)}},
        {QStringLiteral("sts-success"), {QColor::fromRgba(0xFFE2FBE7), QColor::fromRgba(0xFF2EB49B)}},
        {QStringLiteral("sts-blue"), {QColor::fromRgba(0xFFF0F6FF), QColor::fromRgba(0xFF3780F4)}},
        {QStringLiteral("sts-origin"), {QColor::fromRgba(0xFFFDF4EB), QColor::fromRgba(0xFFFF8507)}},
        {QStringLiteral("sts-danger"), {QColor::fromRgba(0xFFFFF0F0), QColor::fromRgba(0xFFE84D37)}},
        {QStringLiteral("sts-purple"), {QColor::fromRgba(0xFFF7F2FF), QColor::fromRgba(0xFF8E4FF6)}},
    };
    return colors;
}
