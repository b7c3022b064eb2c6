#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>

class QPainter;
class QRectF;

// Painted floor-plan items kept as device-pixel images between frames: a board repaints
// hundreds of cards whose looks rarely change, and blitting one image costs far less than
// shaping its texts and filling its shapes again.
class FloorPlanPixelCache {
public:
    explicit FloorPlanPixelCache(qint64 maxBytes = qint64(64) << 20);

    // Paints what `paint` draws inside `bounds` (painter coordinates) through the image kept
    // under `id`. The image is reused while `face` (everything `paint` reads) and the painter's
    // scale, sub-pixel position, opacity, font and hints are as they were; else it is rendered
    // again. A rotated or non-raster painter, or another composition mode, is painted directly.
    // `keep` stays alive with the image: a face naming an object by its address stays true.
    void draw(QPainter& painter, const QString& id, const QByteArray& face, const QRectF& bounds,
              const std::function<void(QPainter&)>& paint, std::shared_ptr<const void> keep = {});
    void clear() { _images.clear(); }
    // Off: every draw paints directly (and what was kept is dropped).
    void setEnabled(bool enabled);
    // Images rendered since construction.
    qint64 renders() const { return _renders; }

private:
    struct Entry {
        QByteArray key;
        QImage image;
        std::shared_ptr<const void> keep;
    };
    QCache<QString, Entry> _images;
    qint64 _renders = 0;
    bool _enabled = true;
};
