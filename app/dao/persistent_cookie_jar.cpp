#include "dao/persistent_cookie_jar.h"

#include "dao/cookie_store_protector.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/log_util.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkCookie>
#include <QSaveFile>

namespace {

constexpr QFileDevice::Permissions persistentCookieJarFileMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool persistentCookieJarExpired(const QNetworkCookie& cookie, const QDateTime& now) {
    return !cookie.isSessionCookie() && cookie.expirationDate() <= now;
}

}  // namespace

PersistentCookieJar::PersistentCookieJar(const QString& folder,
                                         std::shared_ptr<const CookieStoreProtector> protector,
                                         QObject* parent)
    : QNetworkCookieJar(parent)
    , _filePath(QDir(folder).filePath(fileName()))
    , _protector(protector ? std::move(protector) : std::make_shared<OwnerOnlyCookieStoreProtector>()) {
    QDir().mkpath(folder);
    load();
}

PersistentCookieJar::~PersistentCookieJar() = default;

QString PersistentCookieJar::fileName() {
    return QStringLiteral("cookies.json");
}

bool PersistentCookieJar::setCookiesFromUrl(const QList<QNetworkCookie>& cookieList, const QUrl& url) {
    // One write for the whole reply instead of one per cookie. A cookie that expires an
    // earlier one counts as no addition but still changes the jar.
    _batching = true;
    _dirty = false;
    const bool added = QNetworkCookieJar::setCookiesFromUrl(cookieList, url);
    _batching = false;
    if (_dirty)
        save();
    return added;
}

bool PersistentCookieJar::insertCookie(const QNetworkCookie& cookie) {
    const bool changed = QNetworkCookieJar::insertCookie(cookie);
    changedJar(changed);
    return changed;
}

bool PersistentCookieJar::updateCookie(const QNetworkCookie& cookie) {
    const bool changed = QNetworkCookieJar::updateCookie(cookie);
    changedJar(changed);
    return changed;
}

bool PersistentCookieJar::deleteCookie(const QNetworkCookie& cookie) {
    const bool changed = QNetworkCookieJar::deleteCookie(cookie);
    changedJar(changed);
    return changed;
}

void PersistentCookieJar::changedJar(bool changed) {
    if (!changed)
        return;
    _dirty = true;
    if (!_batching)
        save();
}

QList<QNetworkCookie> PersistentCookieJar::cookiesForUrl(const QUrl& url) const {
    QList<QNetworkCookie> cookies = QNetworkCookieJar::cookiesForUrl(url);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    cookies.removeIf([&](const QNetworkCookie& c) { return persistentCookieJarExpired(c, now); });
    return cookies;
}

void PersistentCookieJar::deleteAll() {
    setAllCookies({});
    save();
}

void PersistentCookieJar::load() {
    QFile file(_filePath);
    if (!file.exists())
        return;
    // A file left readable by others (an older copy, a restore) is tightened first.
    if (file.permissions() != persistentCookieJarFileMode)
        file.setPermissions(persistentCookieJarFileMode);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QList<QNetworkCookie> cookies;
    try {
        const JsonValue stored = JsonReader::parse(_protector->unprotect(file.readAll()));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (const JsonArray* list = stored.asArray()) {
            for (const JsonValue& entry : *list) {
                const QString* raw = entry.asString();
                if (!raw)
                    continue;
                for (const QNetworkCookie& cookie : QNetworkCookie::parseCookies(raw->toLatin1())) {
                    if (!persistentCookieJarExpired(cookie, now))
                        cookies.append(cookie);
                }
            }
        }
    } catch (...) {
        // A damaged jar only costs the session: the user signs in again.
        LogUtil::e(QStringLiteral("Cookie jar unreadable, starting empty: ") +
                   describeError(std::current_exception()));
        cookies.clear();
    }
    setAllCookies(cookies);
}

void PersistentCookieJar::save() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    JsonArray list;
    for (const QNetworkCookie& cookie : allCookies()) {
        if (!persistentCookieJarExpired(cookie, now))
            list.append(QString::fromLatin1(cookie.toRawForm(QNetworkCookie::Full)));
    }
    QByteArray bytes;
    try {
        bytes = _protector->protect(JsonWriter::writeUtf8(JsonValue(std::move(list))));
    } catch (...) {
        // Nothing is written in the clear instead.
        LogUtil::e(QStringLiteral("Cookie jar not saved: ") + describeError(std::current_exception()));
        return;
    }
    QSaveFile file(_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        LogUtil::e(QStringLiteral("Cookie jar not saved: ") + file.errorString());
        return;
    }
    // The temporary file gets the owner-only mode before any secret is written to it.
    file.setPermissions(persistentCookieJarFileMode);
    file.write(bytes);
    if (!file.commit())
        LogUtil::e(QStringLiteral("Cookie jar not saved: ") + file.errorString());
}
