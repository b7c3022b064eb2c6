#pragma once

#include "model/machine_status/machine_status_board_state.h"
#include "model/sys/basic_local_vo.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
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

// What the page asks of a reconciliation outside the tray's own buttons.
class TagReconciliationPageRules {
public:
    // The groups to recheck after tag operations: one per distinct trimmed node id and batch
    // id (absent batch: empty), in first-seen order; tags without a node id are skipped. Each
    // group carries only its node and batch.
    static std::vector<TagReconciliationGroup> recheckGroupsForTags(const std::vector<BizTagVo>& tags);
    // Groups still to work off: the conflict and uncovered counts, or while no counts are
    // loaded the task's anomaly group count.
    static qint64 unresolvedCount(const TagReconciliationCounts& counts,
                                  const std::optional<TagReconciliationTask>& task);
    static QString exitConfirmText(qint64 unresolved);

    // The start dialog's areas: the enabled ones the user may add records in, or all of them
    // when the user has no area list; in the given order.
    static std::vector<BasicLocalVoPtr> startCandidates(const std::vector<BasicLocalVoPtr>& enabled,
                                                        const std::optional<QStringList>& authIds);
    // The stored ids that are still candidates, in stored order; all candidates when none is.
    static QStringList preselection(const QStringList& stored, const QStringList& candidateIds);

    enum class StatusLook { failed, running, done };
    // The status line of a task outside the tray.
    static StatusLook statusLook(const TagReconciliationTask& task);
    static QString statusText(const TagReconciliationTask& task);

    // The count booking of an adjustment: a gain ("RP") for a tag conflict, else a loss ("CP").
    static QString inventoryMovementType(const TagReconciliationGroup& group);
    // Batch "0" counts as the default batch for the count (not for the node graph).
    static bool countsAsDefaultBatch(const TagReconciliationGroup& group);
};
