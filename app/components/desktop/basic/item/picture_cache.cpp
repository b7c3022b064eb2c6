#include "components/desktop/basic/item/picture_cache.h"

#include "utils/app_scope.h"
#include "utils/log_util.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>

namespace {
// Decoded pictures kept, in kilobytes of pixels.
constexpr qsizetype kPictureCacheBudgetKb = 64 * 1024;
}  // namespace

PictureCache::PictureCache() : _network(new QNetworkAccessManager(this)) {
    _images.setMaxCost(kPictureCacheBudgetKb);
    // A network manager of its own: the API client's cookies and headers never reach
    // the picture host.
    _network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

PictureCache::~PictureCache() = default;

PictureCache& PictureCache::instance() {
    return AppScope::require().service<PictureCache>();
}

PictureCache::State PictureCache::state(const QString& url) const {
    if (_images.contains(url))
        return State::loaded;
    if (_loading.contains(url))
        return State::loading;
    if (_failed.contains(url))
        return State::failed;
    return State::none;
}

QImage PictureCache::image(const QString& url) const {
    const QImage* found = _images.object(url);
    return found ? *found : QImage();
}

void PictureCache::request(const QString& url) {
    if (_images.contains(url) || _loading.contains(url))
        return;
    _failed.remove(url);
    const QUrl address(url);
    const QString scheme = address.scheme();
    if (!address.isValid() || (scheme != u"http" && scheme != u"https")) {
        _failed.insert(url);
        Q_EMIT finished(url);
        return;
    }
    _loading.insert(url);
    QNetworkRequest request(address);
    QNetworkReply* reply = _network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaxBytes || total > kMaxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { onReply(reply, url); });
}

void PictureCache::onReply(QNetworkReply* reply, const QString& url) {
    reply->deleteLater();
    _loading.remove(url);
    QImage decoded;
    if (reply->error() == QNetworkReply::NoError) {
        QByteArray bytes = reply->readAll();
        if (bytes.size() <= kMaxBytes) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            decoded = reader.read();
        }
    } else {
        LogUtil::d(QStringLiteral("图片加载失败: %1 %2").arg(url, reply->errorString()));
    }
    if (decoded.isNull()) {
        _failed.insert(url);
    } else {
        const qsizetype kb = std::max<qsizetype>(1, decoded.sizeInBytes() / 1024);
        if (!_images.insert(url, new QImage(std::move(decoded)), kb))
            _failed.insert(url);  // larger than the whole budget
    }
    Q_EMIT finished(url);
}
