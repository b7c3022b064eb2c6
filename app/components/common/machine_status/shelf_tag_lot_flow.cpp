#include "components/common/machine_status/shelf_tag_lot_flow.h"

#include "components/common/machine_status/machine_status_global_query_matcher.h"

#include <algorithm>
#include <cmath>

bool ShelfTagLotFlowLayout::isMatched(const ShelfTagLotSummary& lot, const QSet<QString>& matchedTagKeys) {
    if (matchedTagKeys.isEmpty())
        return false;
    return std::any_of(lot.tags.begin(), lot.tags.end(), [&](const BizTagVo& tag) {
        const QString key = MachineStatusGlobalQueryMatcher::tagKeyOf(tag);
        return !key.isEmpty() && matchedTagKeys.contains(key);
    });
}

ShelfTagReconciliationMark ShelfTagLotFlowLayout::markOf(const ShelfTagLotSummary& lot,
                                                         const ShelfTagLotFlowInputs& inputs) {
    const QString key = lot.reconciliationKey();
    if (inputs.conflictKeys.contains(key))
        return ShelfTagReconciliationMark::conflict;
    if (inputs.uncoveredKeys.contains(key))
        return ShelfTagReconciliationMark::uncovered;
    return ShelfTagReconciliationMark::none;
}

ShelfTagLotFlowLayout ShelfTagLotFlowLayout::build(const std::vector<ShelfTagLotSummary>& lots,
                                                   const ShelfTagLotLayoutPlan& plan,
                                                   const ShelfTagLotFlowInputs& inputs,
                                                   double availableWidth) {
    ShelfTagLotFlowLayout flow;
    flow.overflow = plan.overflow;
    std::vector<std::size_t> order;
    order.reserve(lots.size());
    std::vector<bool> matched(lots.size());
    for (std::size_t i = 0; i < lots.size(); ++i) {
        matched[i] = isMatched(lots[i], inputs.matchedTagKeys);
        flow.totalTags += lots[i].tagCount();
        flow.anyMatched = flow.anyMatched || matched[i];
        order.push_back(i);
    }
    flow.totalLots = static_cast<qint64>(lots.size());
    if (plan.overflow > ShelfTagLotOverflowMode::separateTile)
        return flow;
    // When not every lot shows, matched lots move first so a search hit is never hidden.
    if (plan.overflow != ShelfTagLotOverflowMode::none)
        std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return matched[i]; });
    const std::size_t visible =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(plan.visible, 0)), order.size());
    const double w = plan.cardSize.width();
    const double h = plan.cardSize.height();
    const double gap = plan.gap;
    const int perRow = std::max(1, static_cast<int>(std::floor((availableWidth + gap) / (w + gap))));
    const auto slot = [&](std::size_t n) {
        const auto column = static_cast<double>(n % static_cast<std::size_t>(perRow));
        const auto row = static_cast<double>(n / static_cast<std::size_t>(perRow));
        return QRectF(column * (w + gap), row * (h + gap), w, h);
    };
    for (std::size_t n = 0; n < order.size(); ++n) {
        const std::size_t i = order[n];
        if (n >= visible) {
            ++flow.hiddenLots;
            flow.hiddenTags += lots[i].tagCount();
            flow.hiddenMatched = flow.hiddenMatched || matched[i];
            continue;
        }
        ShelfTagLotFlowCard card;
        card.lotIndex = i;
        card.rect = slot(n);
        card.matched = matched[i];
        card.mark = markOf(lots[i], inputs);
        const QString key = lots[i].reconciliationKey();
        card.focused = inputs.focusedReconciliationKey && *inputs.focusedReconciliationKey == key;
        card.opacity = (inputs.reconciliationFocusActive && !card.focused) ? 0.42 : 1.0;
        flow.cards.push_back(card);
    }
    if (plan.overflow == ShelfTagLotOverflowMode::separateTile)
        flow.separateTile = slot(visible);
    if (plan.overflow == ShelfTagLotOverflowMode::inlineBadge && !flow.cards.empty()) {
        const QRectF card = flow.cards.front().rect;
        const QSizeF badge(std::min(card.width() - 4, 34.0), std::min(card.height() - 4, 14.0));
        flow.inlineBadge = QRectF(card.right() - 2 - badge.width(), card.bottom() - 2 - badge.height(),
                                  badge.width(), badge.height());
    }
    return flow;
}

ShelfTagLotCardTexts ShelfTagLotCardTexts::of(const ShelfTagLotSummary& lot,
                                              const ShelfTagLotCardMetrics& metrics, const QString& itemName,
                                              const QString& unitName) {
    ShelfTagLotCardTexts texts;
    if (const auto purchase = lot.purchaseProductName())
        texts.title = *purchase;
    else
        texts.title = itemName.isEmpty() ? QStringLiteral("未知产品") : itemName;
    texts.quantity = lot.quantityText();
    if (lot.hasKnownNumber() && !unitName.isEmpty())
        texts.quantity += u' ' + unitName;
    const QString part = lot.partName ? lot.partName->trimmed() : QString();
    if (metrics.showPartLine && !part.isEmpty())
        texts.part = part;
    QStringList meta;
    if (metrics.showNode && !lot.isPurchase())
        meta.append(lot.nodeText());
    if (metrics.showBatch && !lot.batchText().isEmpty())
        meta.append(u'#' + lot.batchText());
    if (metrics.showTagCount)
        meta.append(QString::number(lot.tagCount()) + QStringLiteral("签"));
    texts.meta = meta.join(u"  ");
    return texts;
}
