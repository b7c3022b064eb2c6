#pragma once

#include <QFont>
#include <QHash>
#include <QString>

class QFontMetricsF;
class QPainter;
class QRectF;

// Fonts and elided texts the floor plan paints, kept from frame to frame: shaping a text to
// elide it costs far more than drawing it, and a board repaints the same texts every frame.
class FloorPlanTextCache {
public:
    FloorPlanTextCache();
    ~FloorPlanTextCache();
    FloorPlanTextCache(const FloorPlanTextCache&) = delete;
    FloorPlanTextCache& operator=(const FloorPlanTextCache&) = delete;

    // The default font at a pixel size (rounded, at least 1) and weight.
    const QFont& font(double pixelSize, QFont::Weight weight);
    const QFontMetricsF& metrics(const QFont& font);
    // The text cut with "…" to the width in the font.
    QString elided(const QFont& font, const QString& text, double width);
    // Draws the text on one line, elided to the rectangle's width in the painter's font.
    void drawElided(QPainter& painter, const QRectF& rect, const QString& text, int flags);

private:
    struct ElidedKey {
        QFont font;
        QString text;
        double width = 0;
        bool operator==(const ElidedKey&) const = default;
    };
    friend size_t qHash(const ElidedKey& key, size_t seed) noexcept;

    QHash<quint64, QFont> _fonts;
    QHash<QFont, QFontMetricsF*> _metrics;
    QHash<ElidedKey, QString> _elided;
};
