#include "pages/desktop/login/login_settings.h"

#include "utils/app_const.h"

namespace {

QString loginSettingsValue(QStringView name, const QString& builtIn) {
    const QByteArray value = qgetenv(AppConst::environmentName(name).toLatin1().constData());
    return value.isEmpty() ? builtIn : QString::fromUtf8(value);
}

}  // namespace

QString LoginSettings::termsOfUseDocumentUrl() {
    return loginSettingsValue(u"termsOfUseDocumentUrl", QStringLiteral("https://") +
                                                            AppConst::instance().homeShortUrl() +
                                                            QStringLiteral("/docs/terms_of_use.pdf"));
}

QString LoginSettings::privacyPolicyDocumentUrl() {
    return loginSettingsValue(u"privacyPolicyDocumentUrl", QStringLiteral("https://") +
                                                               AppConst::instance().homeShortUrl() +
                                                               QStringLiteral("/docs/privacy_policy.pdf"));
}

QString LoginSettings::publisherCaption() {
    return loginSettingsValue(u"publisherCaption", AppConst::instance().company());
}
