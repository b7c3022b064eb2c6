#include "components/desktop/product/node_evo/parts/node_evo_cover_image.h"

#include "components/desktop/basic/item/image_preview.h"
#include "components/desktop/product/node_evo/parts/node_evo_identity.h"
#include "utils/app_clock.h"
#include "utils/app_const.h"

#include <QEnterEvent>
#include <QInputDevice>
#include <QPainter>
#include <QPointer>
#include <QPointingDevice>
#include <cmath>

namespace {

void nodeEvoCoverRing(QPainter& p, const QPointF& centre, double radius) {
    p.setPen(QPen(QColor::fromRgba(0xFFD0D5DD), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(QColor::fromRgba(0xFF3780F4), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), 90 * 16, -100 * 16);
}

}  // namespace

NodeEvoCoverShown nodeEvoCoverShown(bool hasPicture, PictureCache::State thumbnail) {
    if (!hasPicture)
        return NodeEvoCoverShown::placeholder;
    switch (thumbnail) {
        case PictureCache::State::loaded:
            return NodeEvoCoverShown::thumbnail;
        case PictureCache::State::failed:
            return NodeEvoCoverShown::fallback;
        case PictureCache::State::none:
        case PictureCache::State::loading:
            break;
    }
    return NodeEvoCoverShown::loading;
}

// ---- preview

NodeEvoCoverPreview::NodeEvoCoverPreview(QUrl original, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), _url(original.toString()) {
    setObjectName(QStringLiteral("node-evo-cover-preview"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    PictureCache& cache = PictureCache::instance();
    connect(&cache, &PictureCache::finished, this, [this](const QString& done) {
        if (done == _url)
            refresh();
    });
    cache.request(_url);
    refresh();
}

PictureCache::State NodeEvoCoverPreview::state() const {
    return PictureCache::instance().state(_url);
}

void NodeEvoCoverPreview::refresh() {
    const QImage image =
        state() == PictureCache::State::loaded ? PictureCache::instance().image(_url) : QImage();
    if (!image.isNull() && image.width() > 0)
        setFixedSize(previewWidth,
                     std::max(1, int(std::lround(double(image.height()) * previewWidth / image.width()))));
    else
        setFixedSize(previewWidth, previewBoxHeight);
    update();
}

void NodeEvoCoverPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor::fromRgba(0xFFF5F7FA));
    switch (state()) {
        case PictureCache::State::loaded: {
            const QImage image = PictureCache::instance().image(_url);
            p.drawImage(QRectF(rect()), image);
            return;
        }
        case PictureCache::State::failed: {
            // The error mark in place of the picture.
            const QPointF c = QRectF(rect()).center();
            p.setPen(QPen(QColor::fromRgba(0xFFE84D37), 2));
            p.drawEllipse(c, 14, 14);
            p.drawLine(c + QPointF(0, -7), c + QPointF(0, 3));
            p.drawPoint(c + QPointF(0, 8));
            return;
        }
        case PictureCache::State::none:
        case PictureCache::State::loading:
            nodeEvoCoverRing(p, QRectF(rect()).center(), 12);
            return;
    }
}

// ---- cover

NodeEvoCoverImage::NodeEvoCoverImage(const std::optional<QString>& picPath, double coverSize, AppClock& clock,
                                     const QString& pictureHost, QWidget* parent)
    : QWidget(parent)
    , _clock(clock)
    , _thumbnail(nodeEvoThumbnailUrl(pictureHost, picPath))
    , _original(nodeEvoOriginalUrl(pictureHost, picPath)) {
    setObjectName(_thumbnail ? QStringLiteral("node-evo-cover-thumbnail")
                             : QStringLiteral("node-evo-cover-placeholder"));
    const int side = int(std::lround(coverSize));
    setFixedSize(side, side);
    if (_thumbnail) {
        PictureCache& cache = PictureCache::instance();
        const QString url = _thumbnail->toString();
        connect(&cache, &PictureCache::finished, this, [this, url](const QString& done) {
            if (done == url)
                update();
        });
        cache.request(url);
    }
}

NodeEvoCoverImage::NodeEvoCoverImage(const std::optional<QString>& picPath, double coverSize, AppClock& clock,
                                     QWidget* parent)
    : NodeEvoCoverImage(picPath, coverSize, clock, AppConst::instance().ossDomain(), parent) {}

NodeEvoCoverImage::~NodeEvoCoverImage() {
    delete _preview.data();
}

NodeEvoCoverShown NodeEvoCoverImage::shown() const {
    return nodeEvoCoverShown(
        _thumbnail.has_value(),
        _thumbnail ? PictureCache::instance().state(_thumbnail->toString()) : PictureCache::State::none);
}

void NodeEvoCoverImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(rect());
    switch (shown()) {
        case NodeEvoCoverShown::thumbnail: {
            const QImage image = PictureCache::instance().image(_thumbnail->toString());
            const QSizeF fit = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(r.center() - QPointF(fit.width() / 2, fit.height() / 2), fit), image);
            return;
        }
        case NodeEvoCoverShown::loading:
            nodeEvoCoverRing(p, r.center(), std::min(r.width(), r.height()) / 6);
            return;
        case NodeEvoCoverShown::placeholder:
        case NodeEvoCoverShown::fallback:
            p.drawPixmap(rect(), item_images::defaultPicture(std::min(width(), height())));
            return;
    }
}

void NodeEvoCoverImage::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Touch has no resting pointer: only a mouse opens the preview.
    if (event->pointingDevice() && event->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen)
        return;
    pointerEntered();
}

void NodeEvoCoverImage::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointerLeft();
}

void NodeEvoCoverImage::pointerEntered() {
    if (!_original || _preview)
        return;
    QPointer<NodeEvoCoverImage> self(this);
    _timer = _clock.singleShot(hoverDelay, [self] {
        if (self)
            self->showPreview();
    });
}

void NodeEvoCoverImage::pointerLeft() {
    if (_timer && _timer->isActive())
        _timer->cancel();
}

void NodeEvoCoverImage::showPreview() {
    delete _preview.data();
    _preview = new NodeEvoCoverPreview(*_original, this);
    _preview->move(mapToGlobal(QPoint(width() + 8, 0)));
    _preview->show();
    QPointer<NodeEvoCoverImage> self(this);
    _previewTimer = _clock.singleShot(previewDuration, [self] {
        if (self)
            self->hidePreview();
    });
}

void NodeEvoCoverImage::hidePreview() {
    delete _preview.data();
}
