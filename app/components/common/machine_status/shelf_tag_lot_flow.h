#pragma once

#include "components/common/machine_status/shelf_tag_lot_aggregator.h"
#include "components/common/machine_status/shelf_tag_lot_layout_resolver.h"

#include <QRectF>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

enum class ShelfTagReconciliationMark { none, conflict, uncovered };

// How shelf tag lots may be dragged.
enum class MachineStatusShelfTagDragMode { disabled, immediate, longPress };

// One shown lot card of a shelf, in the lot area's coordinates.
struct ShelfTagLotFlowCard {
    std::size_t lotIndex = 0;  // into the lots given
    QRectF rect;
    double opacity = 1;
    bool matched = false;
    bool focused = false;
    ShelfTagReconciliationMark mark = ShelfTagReconciliationMark::none;
};

struct ShelfTagLotFlowInputs {
    QSet<QString> matchedTagKeys;
    QSet<QString> conflictKeys;
    QSet<QString> uncoveredKeys;
    std::optional<QString> focusedReconciliationKey;
    bool reconciliationFocusActive = false;

    bool operator==(const ShelfTagLotFlowInputs&) const = default;
};

// The grid of a shelf's lot cards laid out by a plan: which lots show, where, and what the
// overflow badge, tile or strip counts.
struct ShelfTagLotFlowLayout {
    ShelfTagLotOverflowMode overflow = ShelfTagLotOverflowMode::none;
    std::vector<ShelfTagLotFlowCard> cards;
    std::optional<QRectF> separateTile;
    std::optional<QRectF> inlineBadge;
    qint64 hiddenLots = 0;
    qint64 hiddenTags = 0;
    bool hiddenMatched = false;
    qint64 totalLots = 0;
    qint64 totalTags = 0;
    bool anyMatched = false;

    static ShelfTagLotFlowLayout build(const std::vector<ShelfTagLotSummary>& lots,
                                       const ShelfTagLotLayoutPlan& plan, const ShelfTagLotFlowInputs& inputs,
                                       double availableWidth);
    static bool isMatched(const ShelfTagLotSummary& lot, const QSet<QString>& matchedTagKeys);
    static ShelfTagReconciliationMark markOf(const ShelfTagLotSummary& lot,
                                             const ShelfTagLotFlowInputs& inputs);
};

// The texts of a card, as far as its metrics allow.
struct ShelfTagLotCardTexts {
    QString title;
    QString quantity;
    QString part;  // empty when the part line is not shown
    QString meta;  // node, "#" batch, tag count "签"

    static ShelfTagLotCardTexts of(const ShelfTagLotSummary& lot, const ShelfTagLotCardMetrics& metrics,
                                   const QString& itemName, const QString& unitName);
};
