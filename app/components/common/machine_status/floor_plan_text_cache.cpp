#include "components/common/machine_status/floor_plan_text_cache.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <cmath>

namespace {

// Bounds the memory of a board whose texts keep changing; a full cache starts over.
constexpr qsizetype floorPlanTextCacheLimit = 20000;

}  // namespace

size_t qHash(const FloorPlanTextCache::ElidedKey& key, size_t seed) noexcept {
    return qHashMulti(seed, key.font, key.text, key.width);
}

FloorPlanTextCache::FloorPlanTextCache() = default;

FloorPlanTextCache::~FloorPlanTextCache() {
    qDeleteAll(_metrics);
}

const QFont& FloorPlanTextCache::font(double pixelSize, QFont::Weight weight) {
    const int pixels = std::max(1, static_cast<int>(std::lround(pixelSize)));
    const quint64 key = (static_cast<quint64>(pixels) << 32) | static_cast<quint32>(weight);
    auto found = _fonts.find(key);
    if (found == _fonts.end()) {
        QFont font;
        font.setPixelSize(pixels);
        font.setWeight(weight);
        found = _fonts.insert(key, font);
    }
    return *found;
}

const QFontMetricsF& FloorPlanTextCache::metrics(const QFont& font) {
    auto found = _metrics.find(font);
    if (found == _metrics.end())
        found = _metrics.insert(font, new QFontMetricsF(font));
    return **found;
}

QString FloorPlanTextCache::elided(const QFont& font, const QString& text, double width) {
    ElidedKey key{font, text, std::max(0.0, width)};
    const auto found = _elided.constFind(key);
    if (found != _elided.constEnd())
        return *found;
    if (_elided.size() >= floorPlanTextCacheLimit)
        _elided.clear();
    const QString result = metrics(font).elidedText(text, Qt::ElideRight, key.width);
    _elided.insert(std::move(key), result);
    return result;
}

void FloorPlanTextCache::drawElided(QPainter& painter, const QRectF& rect, const QString& text, int flags) {
    painter.drawText(rect, flags | Qt::TextSingleLine, elided(painter.font(), text, rect.width()));
}
