#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// The pictures of the picture host, each fetched once per app scope and kept decoded
// (most recently used first, within a budget). No cookie or header of the API client
// goes to the picture host; a reply above the size cap or that does not decode as a
// picture counts as failed.
class PictureCache : public QObject {
    Q_OBJECT
public:
    enum class State { none, loading, loaded, failed };

    PictureCache();
    ~PictureCache() override;
    // The installed app scope's cache.
    static PictureCache& instance();

    State state(const QString& url) const;
    // The decoded picture; null unless loaded.
    QImage image(const QString& url) const;
    // Starts a fetch unless the picture is loaded or on its way. A failed one is tried again.
    void request(const QString& url);

    static constexpr qint64 kMaxBytes = 10 * 1024 * 1024;

Q_SIGNALS:
    // The fetch of `url` ended (loaded or failed).
    void finished(const QString& url);

private:
    void onReply(QNetworkReply* reply, const QString& url);

    QNetworkAccessManager* _network;
    QCache<QString, QImage> _images;
    QSet<QString> _loading;
    QSet<QString> _failed;
};
