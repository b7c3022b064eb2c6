#include "components/common/machine_status/floor_plan_pixel_cache.h"

#include <QDataStream>
#include <QIODevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <cmath>

namespace {

// An item larger than this on screen is painted directly: few fit a view, and each would
// hold megabytes.
constexpr qint64 floorPlanPixelCacheMaxPixels = 1 << 20;

}  // namespace

FloorPlanPixelCache::FloorPlanPixelCache(qint64 maxBytes) : _images(std::max<qint64>(1, maxBytes >> 10)) {}

void FloorPlanPixelCache::draw(QPainter& painter, const QString& id, const QByteArray& face,
                               const QRectF& bounds, const std::function<void(QPainter&)>& paint,
                               std::shared_ptr<const void> keep) {
    const QTransform device = painter.deviceTransform();
    const QPaintEngine* engine = painter.paintEngine();
    if (!_enabled || device.type() > QTransform::TxScale || !engine || engine->type() != QPaintEngine::Raster ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        paint(painter);
        return;
    }
    const QRectF mapped = device.mapRect(bounds);
    const QPoint origin(static_cast<int>(std::floor(mapped.left())), static_cast<int>(std::floor(mapped.top())));
    const QSize size(static_cast<int>(std::ceil(mapped.right())) - origin.x(),
                     static_cast<int>(std::ceil(mapped.bottom())) - origin.y());
    if (size.isEmpty() || qint64(size.width()) * size.height() > floorPlanPixelCacheMaxPixels) {
        paint(painter);
        return;
    }
    // The same face at the same scale and sub-pixel phase rasterises to the same pixels.
    QByteArray key = face;
    {
        QDataStream out(&key, QIODevice::Append);
        // The phase in 1/64 pixels: a move by whole pixels leaves rounding noise below that.
        const QPointF phase = mapped.topLeft() - QPointF(origin);
        out << bounds.size() << device.m11() << device.m22() << qRound(phase.x() * 64) << qRound(phase.y() * 64)
            << painter.opacity() << painter.font().key() << int(painter.renderHints());
    }
    const Entry* entry = _images.object(id);
    const bool reuse = entry && entry->key == key && entry->image.size() == size;
    QImage image;
    if (reuse) {
        image = entry->image;
    } else {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHints(painter.renderHints());
        p.setFont(painter.font());
        p.setOpacity(painter.opacity());
        p.setTransform(device * QTransform::fromTranslate(-origin.x(), -origin.y()));
        paint(p);
        p.end();
        ++_renders;
    }
    painter.save();
    // Opacity and transform are in the image already: blit it one to one onto the device.
    painter.setOpacity(1);
    painter.setWorldTransform(QTransform());
    painter.setWorldTransform(painter.deviceTransform().inverted());
    painter.drawImage(origin, image);
    painter.restore();
    if (!reuse) {
        // One larger than the whole cache is dropped by it: shown once, not kept.
        const qint64 cost = std::max<qint64>(1, image.sizeInBytes() >> 10);
        _images.insert(id, new Entry{std::move(key), std::move(image), std::move(keep)}, cost);
    }
}

void FloorPlanPixelCache::setEnabled(bool enabled) {
    _enabled = enabled;
    if (!enabled)
        _images.clear();
}
