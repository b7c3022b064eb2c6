#pragma once

#include "model/machine_status/machine_status_board_state.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

// The reconciliation highlight of the floor plan: which lot keys carry a mark and which
// shelves hold the selected group's tags (everything else is dimmed while any do).
struct TagReconciliationCanvasPresentation {
    QSet<QString> conflictKeys;
    QSet<QString> uncoveredKeys;
    QSet<QString> focusedShelfIds;
    std::optional<QString> focusedReconciliationKey;

    bool focusActive() const { return !focusedShelfIds.isEmpty(); }

    // A shelf is focused only when the server's location and the board's own tag list agree.
    static TagReconciliationCanvasPresentation fromState(const MachineStatusBoardState& state);
};

// Declaration order is the tray banner's order of precedence.
enum class TagReconciliationSelectionContextKind {
    none,
    currentFactory,
    otherFactory,
    unavailableOnCanvas,
    unknownLocation,
    noTags,
};

// Where the selected group's tags are, for the reconciliation tray.
struct TagReconciliationSelectionContext {
    TagReconciliationSelectionContextKind kind = TagReconciliationSelectionContextKind::none;
    std::optional<TagReconciliationGroup> group;
    std::vector<FactoryAreaVo> otherFactoryAreas;
    QMap<QString, QString> factoryAreaNames;
    QMap<QString, qint64> shelfCountByArea;
    qint64 currentShelfCount = 0;

    static TagReconciliationSelectionContext fromGroups(
        const QSet<QString>& focusedShelfIds, const std::optional<FactoryAreaVo>& currentFactoryArea,
        const std::vector<FactoryAreaVo>& factoryAreas, const std::vector<TagReconciliationGroup>& groups,
        const std::optional<QString>& selectedGroupKey);
    // One line per group card: "area：shelf、shelf；…；未知位置：n张", or "无已知库位".
    static QString locationSummary(const std::optional<FactoryAreaVo>& currentFactoryArea,
                                   const std::vector<FactoryAreaVo>& factoryAreas,
                                   const TagReconciliationGroup& group);
};
