#include "components/common/machine_status/shelf_tag_lot_layout_resolver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const std::array<ShelfTagLotProfile, 3> shelfTagLotProfiles = {{
    {ShelfTagLotDensity::compact, {72, 34}, {112, 42}, {132, 48}, 1, 9, 11, 7.5, 4, 4, 3, 2.5, 4},
    {ShelfTagLotDensity::standard, {96, 52}, {128, 64}, {156, 72}, 2, 10, 13, 8.5, 5, 5, 4, 3, 5},
    {ShelfTagLotDensity::comfortable, {112, 72}, {144, 84}, {172, 96}, 2, 11, 15, 9, 6, 6, 5, 3, 6},
}};

struct ShelfTagLotCandidate {
    ShelfTagLotLayoutPlan plan;
    double score = 0;
};

QSizeF shelfTagLotSafeSize(QSizeF size) {
    const auto safe = [](double v) { return (!std::isfinite(v) || v < 0) ? 0.0 : v; };
    return {safe(size.width()), safe(size.height())};
}

int shelfTagLotCapacityEstimate(QSizeF size) {
    const double columns = std::floor((size.width() + 4) / 76);
    const double rows = std::floor((size.height() + 4) / 38);
    if (columns < 1 || rows < 1)
        return 0;
    return static_cast<int>(std::min(columns * rows, 1e6));
}

ShelfTagLotLayoutPlan shelfTagLotFallbackPlan(QSizeF size) {
    ShelfTagLotLayoutPlan plan;
    plan.overflow = (size.width() >= 72 && size.height() >= 18) ? ShelfTagLotOverflowMode::fallbackStrip
                                                                : ShelfTagLotOverflowMode::headerBadge;
    return plan;
}

void shelfTagLotCollect(std::vector<ShelfTagLotCandidate>& out, int k, QSizeF size, double areaBound,
                        bool strict) {
    const double W = size.width();
    const double H = size.height();
    for (auto density :
         {ShelfTagLotDensity::comfortable, ShelfTagLotDensity::standard, ShelfTagLotDensity::compact}) {
        const ShelfTagLotProfile& p = ShelfTagLotProfile::of(density);
        const double g = p.gap;
        const double minW = p.minSize.width();
        const double minH = (density == ShelfTagLotDensity::compact && strict) ? 42.0 : p.minSize.height();
        const double columnFit = std::floor((W + g) / (minW + g));
        const double rowFit = std::floor((H + g) / (minH + g));
        const int maxColumns = static_cast<int>(std::min<double>(k, columnFit));
        const int maxRows = static_cast<int>(std::min(rowFit, 1e6));
        if (maxColumns < 1 || maxRows < 1)
            continue;
        for (int c = 1; c <= maxColumns; ++c) {
            const long long capacity = static_cast<long long>(maxRows) * c;
            const bool overflowing = capacity < k;
            const long long shown = overflowing ? capacity : k;
            const long long rows = (shown + c - 1) / c;
            if (rows < 1 || rows > maxRows)
                continue;
            double width = std::min(p.maxSize.width(), (W - (c - 1) * g) / c);
            double height =
                std::min({p.maxSize.height(),
                          (H - static_cast<double>(rows - 1) * g) / static_cast<double>(rows), width});
            if (width * height > areaBound) {
                height = std::min(height, areaBound / width);
                if (height < minH) {
                    width = std::min(width, areaBound / minH);
                    height = std::min(minH, width);
                }
            }
            if (width + 0.001 < minW || height + 0.001 < minH)
                continue;
            ShelfTagLotLayoutPlan plan;
            plan.density = density;
            plan.cardSize = QSizeF(width, height);
            plan.gap = g;
            plan.columns = c;
            plan.rows = static_cast<int>(rows);
            plan.capacity = static_cast<int>(capacity);
            if (!overflowing) {
                plan.visible = k;
                plan.overflow = ShelfTagLotOverflowMode::none;
            } else if (capacity == 1) {
                plan.visible = 1;
                plan.overflow = ShelfTagLotOverflowMode::inlineBadge;
            } else {
                plan.visible = static_cast<int>(capacity - 1);
                plan.overflow = ShelfTagLotOverflowMode::separateTile;
            }
            const double dw = (width - p.preferredSize.width()) / p.preferredSize.width();
            const double dh = (height - p.preferredSize.height()) / p.preferredSize.height();
            out.push_back({plan, dw * dw + dh * dh});
        }
    }
}

ShelfTagLotLayoutPlan shelfTagLotPlanFor(int k, QSizeF size, double areaBound) {
    std::vector<ShelfTagLotCandidate> candidates;
    shelfTagLotCollect(candidates, k, size, areaBound, true);
    if (candidates.empty())
        shelfTagLotCollect(candidates, k, size, areaBound, false);
    if (candidates.empty())
        return shelfTagLotFallbackPlan(size);
    const auto best = std::min_element(candidates.begin(), candidates.end(),
                                       [](const ShelfTagLotCandidate& a, const ShelfTagLotCandidate& b) {
                                           if (a.plan.visible != b.plan.visible)
                                               return a.plan.visible > b.plan.visible;
                                           if (*a.plan.density != *b.plan.density)
                                               return *a.plan.density > *b.plan.density;
                                           if (a.score != b.score)
                                               return a.score < b.score;
                                           return a.plan.columns < b.plan.columns;
                                       });
    return best->plan;
}

const char* shelfTagLotDensityName(ShelfTagLotDensity density) {
    switch (density) {
        case ShelfTagLotDensity::compact:
            return "compact";
        case ShelfTagLotDensity::standard:
            return "standard";
        case ShelfTagLotDensity::comfortable:
            return "comfortable";
    }
    return "";
}

const char* shelfTagLotOverflowName(ShelfTagLotOverflowMode mode) {
    switch (mode) {
        case ShelfTagLotOverflowMode::none:
            return "none";
        case ShelfTagLotOverflowMode::inlineBadge:
            return "inlineBadge";
        case ShelfTagLotOverflowMode::separateTile:
            return "separateTile";
        case ShelfTagLotOverflowMode::fallbackStrip:
            return "fallbackStrip";
        case ShelfTagLotOverflowMode::headerBadge:
            return "headerBadge";
    }
    return "";
}

}  // namespace

const ShelfTagLotProfile& ShelfTagLotProfile::of(ShelfTagLotDensity density) {
    return shelfTagLotProfiles[static_cast<std::size_t>(density)];
}

QString ShelfTagLotLayoutPlan::toString() const {
    return QStringLiteral(
               "ShelfTagLotLayoutPlan(profile: %1, cardSize: Size(%2, %3), columns: %4, rows: %5, "
               "capacity: %6, visible: %7, overflow: %8)")
        .arg(density ? QString::fromLatin1(shelfTagLotDensityName(*density)) : QStringLiteral("null"))
        .arg(cardSize.width(), 0, 'f', 1)
        .arg(cardSize.height(), 0, 'f', 1)
        .arg(columns)
        .arg(rows)
        .arg(capacity)
        .arg(visible)
        .arg(QString::fromLatin1(shelfTagLotOverflowName(overflow)));
}

ShelfTagLotLayoutPlan ShelfTagLotLayoutResolver::resolve(int lotCount, QSizeF size) {
    size = shelfTagLotSafeSize(size);
    if (lotCount < 1)
        return {};
    const int m = std::min(lotCount, std::max(1, shelfTagLotCapacityEstimate(size) + 1));
    double areaBound = std::numeric_limits<double>::infinity();
    ShelfTagLotLayoutPlan plan;
    for (int k = 1; k <= m; ++k) {
        plan = shelfTagLotPlanFor(k, size, areaBound);
        if (plan.density && plan.visible > 0)
            areaBound = std::min(areaBound, plan.cardSize.width() * plan.cardSize.height());
    }
    return plan;
}

ShelfTagLotCardMetrics ShelfTagLotCardMetrics::fromPlan(const ShelfTagLotLayoutPlan& plan) {
    const ShelfTagLotProfile& p = ShelfTagLotProfile::of(plan.density.value_or(ShelfTagLotDensity::compact));
    ShelfTagLotCardMetrics m;
    m.density = p.density;
    m.cardSize = plan.cardSize;
    m.padding = QMarginsF(p.horizontalPadding, p.verticalPadding, p.horizontalPadding, p.verticalPadding);
    m.accentWidth = p.accentWidth;
    m.spacing = p.spacing;
    m.titleFontSize = p.titleFontSize;
    m.quantityFontSize = p.quantityFontSize;
    m.metaFontSize = p.metaFontSize;
    m.titleMaxLines =
        (p.density == ShelfTagLotDensity::standard && plan.cardSize.height() < 56) ? 1 : p.titleMaxLines;
    const bool compact = p.density == ShelfTagLotDensity::compact;
    m.showPartLine = !compact;
    m.showNode = !compact || plan.cardSize.height() >= 42;
    m.showBatch = m.showNode && plan.cardSize.width() >= 88;
    m.showTagCount = m.showNode && plan.cardSize.width() >= 112;
    return m;
}

ShelfTagLotCardMetrics ShelfTagLotCardMetrics::expanded() {
    ShelfTagLotCardMetrics m;
    m.density = ShelfTagLotDensity::comfortable;
    m.cardSize = QSizeF(220, 76);
    m.padding = QMarginsF(8, 7, 8, 7);
    m.accentWidth = 4;
    m.spacing = 8;
    m.titleFontSize = 11;
    m.quantityFontSize = 15;
    m.metaFontSize = 9.5;
    m.titleMaxLines = 1;
    m.showPartLine = m.showNode = m.showBatch = m.showTagCount = true;
    return m;
}
