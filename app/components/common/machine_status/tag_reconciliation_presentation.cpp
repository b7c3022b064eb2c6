#include "components/common/machine_status/tag_reconciliation_presentation.h"

#include "components/common/machine_status/shelf_tag_lot_aggregator.h"
#include "model/biz/biz_tag_vo.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

namespace {

QString tagReconciliationPresentationTrimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

}  // namespace

TagReconciliationCanvasPresentation TagReconciliationCanvasPresentation::fromState(
    const MachineStatusBoardState& state) {
    TagReconciliationCanvasPresentation out;
    if (!state.isReconciliationMode())
        return out;
    const TagReconciliationFilter filter = state.activeReconciliationFilter();
    const TagReconciliationGroup* selected = nullptr;
    for (const TagReconciliationGroup& group : state.reconciliationGroups()) {
        if (!group.hasFilter(filter))
            continue;
        if (!selected && state.selectedReconciliationGroupKey() == group.key())
            selected = &group;
        if (group.ignored)
            continue;
        if (group.anomalyType == u"TAG_CONFLICT")
            out.conflictKeys.insert(group.reconciliationKey());
        else if (group.anomalyType == u"UNCOVERED")
            out.uncoveredKeys.insert(group.reconciliationKey());
    }
    if (!selected)
        return out;
    const QString key = selected->reconciliationKey();
    out.focusedReconciliationKey = key;
    if (!state.showShelfLayer())
        return out;
    QSet<QString> candidates;
    for (const ShelfVo& shelf : state.shelves()) {
        const QString id = tagReconciliationPresentationTrimmed(shelf.id);
        if (id.isEmpty())
            continue;
        const auto lots = ShelfTagLotAggregator::aggregate(shelfTagsOf(shelf), shelf.id);
        if (std::any_of(lots.begin(), lots.end(),
                        [&](const ShelfTagLotSummary& lot) { return lot.reconciliationKey() == key; }))
            candidates.insert(id);
    }
    const QString currentAreaId =
        state.currentFactoryArea() ? state.currentFactoryArea()->id.value_or(QString()) : QString();
    for (const TagReconciliationLocation& location : selected->locations) {
        // A location without an area counts as one of the current area.
        if (location.factoryAreaId && *location.factoryAreaId != currentAreaId)
            continue;
        if (candidates.contains(location.shelfId.trimmed()))
            out.focusedShelfIds.insert(location.shelfId);
    }
    return out;
}

TagReconciliationSelectionContext TagReconciliationSelectionContext::fromGroups(
    const QSet<QString>& focusedShelfIds, const std::optional<FactoryAreaVo>& currentFactoryArea,
    const std::vector<FactoryAreaVo>& factoryAreas, const std::vector<TagReconciliationGroup>& groups,
    const std::optional<QString>& selectedGroupKey) {
    using Kind = TagReconciliationSelectionContextKind;
    TagReconciliationSelectionContext out;
    const auto found = std::find_if(groups.begin(), groups.end(), [&](const TagReconciliationGroup& g) {
        return selectedGroupKey && g.key() == *selectedGroupKey;
    });
    if (found == groups.end())
        return out;
    const TagReconciliationGroup& group = *found;
    out.group = group;
    const QString currentId = currentFactoryArea ? currentFactoryArea->id.value_or(QString()) : QString();
    bool hasCurrent = false;
    QStringList otherIds;
    for (const TagReconciliationLocation& location : group.locations) {
        if (location.shelfId.trimmed().isEmpty())
            continue;
        const QString area = tagReconciliationPresentationTrimmed(location.factoryAreaId);
        if (area.isEmpty() || area == currentId)
            hasCurrent = true;
        else if (!otherIds.contains(area))
            otherIds.append(area);
    }
    if (hasCurrent && !focusedShelfIds.isEmpty()) {
        out.kind = Kind::currentFactory;
        out.currentShelfCount = focusedShelfIds.size();
        return out;
    }
    if (otherIds.isEmpty()) {
        out.kind = hasCurrent                                          ? Kind::unavailableOnCanvas
                   : group.tagCount > 0 || group.unlocatedTagCount > 0 ? Kind::unknownLocation
                                                                       : Kind::noTags;
        return out;
    }
    out.kind = Kind::otherFactory;
    for (const QString& id : otherIds) {
        const auto area = std::find_if(factoryAreas.begin(), factoryAreas.end(), [&](const FactoryAreaVo& a) {
            const QString areaId = tagReconciliationPresentationTrimmed(a.id);
            return !areaId.isEmpty() && areaId == id;
        });
        const QString name =
            area != factoryAreas.end() ? tagReconciliationPresentationTrimmed(area->name) : QString();
        if (area != factoryAreas.end())
            out.otherFactoryAreas.push_back(*area);
        out.factoryAreaNames.insert(
            id, name.isEmpty() ? QStringLiteral("未知厂区（") + id + QStringLiteral("）") : name);
        QSet<QString> shelves;
        for (const TagReconciliationLocation& location : group.locations) {
            if (tagReconciliationPresentationTrimmed(location.factoryAreaId) == id &&
                !location.shelfId.trimmed().isEmpty())
                shelves.insert(location.shelfId);
        }
        out.shelfCountByArea.insert(id, shelves.size());
    }
    return out;
}

QString TagReconciliationSelectionContext::locationSummary(
    const std::optional<FactoryAreaVo>& currentFactoryArea, const std::vector<FactoryAreaVo>& factoryAreas,
    const TagReconciliationGroup& group) {
    QMap<QString, QString> names;
    for (const FactoryAreaVo& area : factoryAreas) {
        const QString id = tagReconciliationPresentationTrimmed(area.id);
        if (id.isEmpty())
            continue;
        const QString name = tagReconciliationPresentationTrimmed(area.name);
        names.insert(id, name.isEmpty() ? id : name);
    }
    const QString currentId =
        currentFactoryArea ? tagReconciliationPresentationTrimmed(currentFactoryArea->id) : QString();
    QStringList areaLabels;
    QMap<QString, QStringList> shelvesByArea;
    qint64 unknownByLocation = 0;
    for (const TagReconciliationLocation& location : group.locations) {
        const QString shelfId = location.shelfId.trimmed();
        if (shelfId.isEmpty()) {
            unknownByLocation += location.tagCount;
            continue;
        }
        QString area = tagReconciliationPresentationTrimmed(location.factoryAreaId);
        if (area.isEmpty())
            area = currentId;
        const QString areaLabel = names.value(area, area.isEmpty() ? QStringLiteral("未知厂区") : area);
        const QString shelfName = tagReconciliationPresentationTrimmed(location.shelfName);
        const QString shelfLabel = shelfName.isEmpty() ? shelfId : shelfName;
        if (!areaLabels.contains(areaLabel))
            areaLabels.append(areaLabel);
        QStringList& shelves = shelvesByArea[areaLabel];
        if (!shelves.contains(shelfLabel))
            shelves.append(shelfLabel);
    }
    QStringList parts;
    for (const QString& label : areaLabels)
        parts.append(label + QStringLiteral("：") + shelvesByArea.value(label).join(QStringLiteral("、")));
    const qint64 unknown = std::max(group.unlocatedTagCount, unknownByLocation);
    if (unknown > 0)
        parts.append(QStringLiteral("未知位置：") + QString::number(unknown) + QStringLiteral("张"));
    return parts.isEmpty() ? QStringLiteral("无已知库位") : parts.join(QStringLiteral("；"));
}

std::vector<TagReconciliationGroup> TagReconciliationPageRules::recheckGroupsForTags(
    const std::vector<BizTagVo>& tags) {
    std::vector<TagReconciliationGroup> groups;
    QSet<QString> seen;
    for (const BizTagVo& tag : tags) {
        const QString nodeId = tag.nodeId.value_or(QString()).trimmed();
        if (nodeId.isEmpty())
            continue;
        TagReconciliationGroup group;
        group.nodeId = nodeId;
        group.batchId = tag.batchId.value_or(QString()).trimmed();
        const QString key = group.nodeId + QStringLiteral("::") + group.batchId;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        groups.push_back(std::move(group));
    }
    return groups;
}

qint64 TagReconciliationPageRules::unresolvedCount(const TagReconciliationCounts& counts,
                                                   const std::optional<TagReconciliationTask>& task) {
    if (counts.empty())
        return task ? task->anomalyGroups : 0;
    qint64 total = 0;
    for (const auto& [filter, count] : counts) {
        if (filter == TagReconciliationFilter::tagConflict || filter == TagReconciliationFilter::uncovered)
            total += count;
    }
    return total;
}

QString TagReconciliationPageRules::exitConfirmText(qint64 unresolved) {
    return QStringLiteral("本次核对仍有 ") + QString::number(unresolved) +
           QStringLiteral(" 组异常未处理完成。退出后将放弃本次核对任务，下次进入需要重新进行全量核对。");
}

std::vector<BasicLocalVoPtr> TagReconciliationPageRules::startCandidates(
    const std::vector<BasicLocalVoPtr>& enabled, const std::optional<QStringList>& authIds) {
    std::vector<BasicLocalVoPtr> out;
    for (const BasicLocalVoPtr& area : enabled) {
        if (area && (!authIds || authIds->contains(area->id.value_or(QString()))))
            out.push_back(area);
    }
    return out;
}

QStringList TagReconciliationPageRules::preselection(const QStringList& stored,
                                                     const QStringList& candidateIds) {
    QStringList kept;
    for (const QString& id : stored) {
        if (candidateIds.contains(id) && !kept.contains(id))
            kept.append(id);
    }
    return kept.isEmpty() ? candidateIds : kept;
}

TagReconciliationPageRules::StatusLook TagReconciliationPageRules::statusLook(
    const TagReconciliationTask& task) {
    if (task.status == u"FAILED")
        return StatusLook::failed;
    return task.isRunning() ? StatusLook::running : StatusLook::done;
}

QString TagReconciliationPageRules::statusText(const TagReconciliationTask& task) {
    const auto present = [](const std::optional<QString>& text) { return text && !text->isEmpty(); };
    switch (statusLook(task)) {
        case StatusLook::failed:
            return QStringLiteral("标签核对失败：") + (present(task.errorMessage) ? *task.errorMessage
                                                       : present(task.failureStage)
                                                           ? *task.failureStage
                                                           : QStringLiteral("未知原因"));
        case StatusLook::running:
            return QStringLiteral("正在核对标签：") + QString::number(task.processedGroups) + u'/' +
                   QString::number(task.totalGroups) + QStringLiteral("，已发现 ") +
                   QString::number(task.anomalyGroups) + QStringLiteral(" 组异常");
        case StatusLook::done:
            break;
    }
    return QStringLiteral("标签核对完成：") + QString::number(task.anomalyGroups) + QStringLiteral(" 组异常");
}

QString TagReconciliationPageRules::inventoryMovementType(const TagReconciliationGroup& group) {
    return group.anomalyType == u"TAG_CONFLICT" ? QStringLiteral("RP") : QStringLiteral("CP");
}

bool TagReconciliationPageRules::countsAsDefaultBatch(const TagReconciliationGroup& group) {
    return group.defaultBatch || group.batchId == u"0";
}
