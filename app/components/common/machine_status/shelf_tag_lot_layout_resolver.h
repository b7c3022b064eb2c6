#pragma once

#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <optional>

// Card densities; the order is their rank.
enum class ShelfTagLotDensity { compact, standard, comfortable };

// What happens to lots that do not fit; anything after fallbackStrip draws no grid.
enum class ShelfTagLotOverflowMode { none, inlineBadge, separateTile, fallbackStrip, headerBadge };

struct ShelfTagLotProfile {
    ShelfTagLotDensity density;
    QSizeF minSize;
    QSizeF preferredSize;
    QSizeF maxSize;
    int titleMaxLines;
    double titleFontSize;
    double quantityFontSize;
    double metaFontSize;
    double gap;
    double horizontalPadding;
    double verticalPadding;
    double accentWidth;
    double spacing;

    static const ShelfTagLotProfile& of(ShelfTagLotDensity density);
};

struct ShelfTagLotLayoutPlan {
    std::optional<ShelfTagLotDensity> density;  // absent in the empty and the fallback plan
    QSizeF cardSize{0, 0};
    double gap = 4;
    int columns = 0;
    int rows = 0;
    int capacity = 0;
    int visible = 0;
    ShelfTagLotOverflowMode overflow = ShelfTagLotOverflowMode::none;

    const ShelfTagLotProfile* profile() const {
        return density ? &ShelfTagLotProfile::of(*density) : nullptr;
    }
    QString toString() const;
};

// How large the lot cards of one shelf are and how many are shown.
class ShelfTagLotLayoutResolver {
public:
    static ShelfTagLotLayoutPlan resolve(int lotCount, QSizeF size);
};

// What one card needs, taken from a plan.
struct ShelfTagLotCardMetrics {
    ShelfTagLotDensity density = ShelfTagLotDensity::comfortable;
    QSizeF cardSize;
    QMarginsF padding;
    double accentWidth = 0;
    double spacing = 0;
    double titleFontSize = 0;
    double quantityFontSize = 0;
    double metaFontSize = 0;
    int titleMaxLines = 1;
    bool showPartLine = false;
    bool showNode = false;
    bool showBatch = false;
    bool showTagCount = false;

    // Only for plans that carry a profile.
    static ShelfTagLotCardMetrics fromPlan(const ShelfTagLotLayoutPlan& plan);
    // Cards outside the floor plan.
    static ShelfTagLotCardMetrics expanded();
};
