#include "dao/interceptors/cookie_manager.h"

#include "dao/persistent_cookie_jar.h"

#include <QNetworkCookie>

CookieManager::CookieManager(std::shared_ptr<PersistentCookieJar> jar) : _jar(std::move(jar)) {}

void CookieManager::onRequest(HttpRequest& request) {
    const QList<QNetworkCookie> stored = _jar->cookiesForUrl(request.uri());
    if (stored.isEmpty())
        return;
    // The caller's own cookies stay; a stored cookie of the same name wins.
    QList<std::pair<QString, QString>> pairs;
    for (const QString& part :
         request.headers.value(QStringLiteral("cookie")).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq > 0)
            pairs.append({part.left(eq).trimmed(), part.mid(eq + 1).trimmed()});
    }
    for (const QNetworkCookie& cookie : stored) {
        const QString name = QString::fromLatin1(cookie.name());
        pairs.removeIf([&](const auto& p) { return p.first == name; });
        pairs.append({name, QString::fromLatin1(cookie.value())});
    }
    QStringList parts;
    for (const auto& [name, value] : pairs)
        parts.append(name + u'=' + value);
    request.headers.set(QStringLiteral("Cookie"), parts.join(QStringLiteral("; ")));
}

void CookieManager::onResponse(HttpResponse& response) {
    store(response);
}

void CookieManager::onError(HttpException& error) {
    if (error.response())
        store(*error.response());
}

void CookieManager::store(const HttpResponse& response) {
    QList<QNetworkCookie> cookies;
    for (const QString& line : response.headers.values(QStringLiteral("set-cookie")))
        cookies += QNetworkCookie::parseCookies(line.toLatin1());
    if (cookies.isEmpty())
        return;
    const QUrl url = response.realUri.isValid() ? response.realUri : response.request.uri();
    _jar->setCookiesFromUrl(cookies, url);
}
