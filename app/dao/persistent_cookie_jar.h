#pragma once

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QString>
#include <memory>

class CookieStoreProtector;

// The session's cookie jar, kept in one file in the given folder so that the server
// session survives restarts. Session cookies are kept too; expired ones are dropped.
// The file is readable and writable by its owner only, and its bytes pass through the
// protector (none: the owner-only stand-in).
class PersistentCookieJar : public QNetworkCookieJar {
    Q_OBJECT
public:
    explicit PersistentCookieJar(const QString& folder,
                                 std::shared_ptr<const CookieStoreProtector> protector = nullptr,
                                 QObject* parent = nullptr);
    ~PersistentCookieJar() override;

    static QString fileName();  // "cookies.json"
    QString filePath() const { return _filePath; }

    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookieList, const QUrl& url) override;
    bool insertCookie(const QNetworkCookie& cookie) override;
    bool updateCookie(const QNetworkCookie& cookie) override;
    bool deleteCookie(const QNetworkCookie& cookie) override;
    // Cookies for a request to `url`, expired ones left out.
    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override;

    // Every stored cookie.
    QList<QNetworkCookie> storedCookies() const { return allCookies(); }
    // Deletes every cookie (sign-out).
    void deleteAll();

private:
    void load();
    void save();
    void changedJar(bool changed);

    QString _filePath;
    std::shared_ptr<const CookieStoreProtector> _protector;
    bool _batching = false;
    bool _dirty = false;
};
