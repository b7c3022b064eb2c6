#include "components/common/machine_status/machine_floor_plan_scene.h"

#include "components/common/machine_status/machine_status_canvas_math.h"
#include "components/common/machine_status/machine_status_global_query_matcher.h"

#include <algorithm>
#include <utility>

namespace {

QString floorPlanSceneTrimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

QColor floorPlanSceneAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

const QColor floorPlanSceneSearchBlue(0x4D, 0x8D, 0xFF);
const QColor floorPlanSceneTeal(0x2D, 0x7F, 0x83);
const QColor floorPlanSceneInk(0x17, 0x32, 0x4D);
const QColor floorPlanSceneSurface(0xF8, 0xFA, 0xFC);

}  // namespace

MachineFloorPlanInputs MachineFloorPlanInputs::fromState(const MachineStatusBoardState& state) {
    MachineFloorPlanInputs inputs;
    inputs.areaLayout = state.areaLayout();
    inputs.areaRegions = state.areaRegions();
    inputs.machines = state.machines();
    inputs.shelfLayoutGroups = state.shelfLayoutGroups();
    inputs.shelves = state.shelves();
    // Shares the state's list when no shelf belongs to a group.
    const bool allStandalone = std::all_of(state.shelves().begin(), state.shelves().end(), [](const ShelfVo& shelf) {
        return floorPlanSceneTrimmed(shelf.layoutGroupId).isEmpty();
    });
    if (allStandalone) {
        inputs.standaloneShelves = state.shelves();
    } else {
        std::vector<ShelfVo> standalone;
        for (const ShelfVo& shelf : state.shelves()) {
            if (floorPlanSceneTrimmed(shelf.layoutGroupId).isEmpty())
                standalone.push_back(shelf);
        }
        inputs.standaloneShelves = std::move(standalone);
    }
    inputs.machineTypeById = state.machineTypeById();
    inputs.isEditing = state.isEditing();
    inputs.showShelfLayer = state.showShelfLayer();
    inputs.selectedAreaRegionId = state.selectedAreaRegionId();
    inputs.selectedShelfId = state.selectedShelfId();
    inputs.selectedShelfLayoutGroupId = state.selectedShelfLayoutGroupId();
    inputs.shelfTagDragMode = (state.isEditing() || state.isSaving())
                                  ? MachineStatusShelfTagDragMode::disabled
                                  : MachineStatusShelfTagDragMode::immediate;
    return inputs;
}

QColor MachineFloorPlanScene::colorFromHex(const std::optional<QString>& text) {
    const QColor fallback(0x34, 0x7D, 0xE4);
    if (!text)
        return fallback;
    QString rest = *text;
    const qsizetype hash = rest.indexOf(u'#');
    if (hash >= 0)
        rest.remove(hash, 1);
    if (rest.size() != 6)
        return fallback;
    bool ok = false;
    const uint value = rest.toUInt(&ok, 16);
    if (!ok)
        return fallback;
    return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

const ShelfVo* MachineFloorPlanScene::shelfForCell(const ShelfLayoutGroupVo& group,
                                                   const ShelfLayoutPreviewCell& cell,
                                                   const SharedList<ShelfVo>& shelves) {
    const QString groupId = floorPlanSceneTrimmed(group.id);
    const auto inGroup = [&](const ShelfVo& shelf) {
        return groupId.isEmpty() || floorPlanSceneTrimmed(shelf.layoutGroupId) == groupId;
    };
    for (const ShelfVo& shelf : shelves) {
        if (inGroup(shelf) && shelf.layoutColumn == cell.column && shelf.layoutRow == cell.row)
            return &shelf;
    }
    const QString name = cell.name.trimmed();
    if (name.isEmpty())
        return nullptr;
    for (const ShelfVo& shelf : shelves) {
        if (inGroup(shelf) && floorPlanSceneTrimmed(shelf.name) == name)
            return &shelf;
    }
    return nullptr;
}

FloorPlanShelfContent FloorPlanShelfContent::of(const ShelfVo* shelf, const QString& fallbackLabel,
                                                const QRectF& box, const QSet<QString>& matchedTagKeys,
                                                const ShelfTagLotFlowInputs& lotInputs) {
    return ofLots(shelf ? ShelfTagLotAggregator::aggregate(shelfTagsOf(*shelf), shelf->id)
                        : std::vector<ShelfTagLotSummary>{},
                  shelf, fallbackLabel, box, matchedTagKeys, lotInputs);
}

FloorPlanShelfContent FloorPlanShelfContent::ofLots(std::vector<ShelfTagLotSummary> lots, const ShelfVo* shelf,
                                                    const QString& fallbackLabel, const QRectF& box,
                                                    const QSet<QString>& matchedTagKeys,
                                                    const ShelfTagLotFlowInputs& lotInputs) {
    FloorPlanShelfContent content;
    content.lots = std::move(lots);
    if (shelf) {
        const QString name = floorPlanSceneTrimmed(shelf->name);
        const QString id = floorPlanSceneTrimmed(shelf->id);
        content.label = !name.isEmpty() ? name : (!id.isEmpty() ? id : fallbackLabel);
        if (!id.isEmpty())
            content.shelfId = id;
    } else {
        content.label = fallbackLabel;
    }
    if (!content.lots.empty()) {
        qint64 tags = 0;
        for (const auto& lot : content.lots)
            tags += lot.tagCount();
        content.statText = QString::number(content.lots.size()) + QStringLiteral("批/") +
                           QString::number(tags) + QStringLiteral("签");
    }
    const double h = box.height();
    if (h < 64) {
        content.headerHeight = 18, content.titleSize = 9.5, content.badgeSize = 8, content.sidePadding = 4;
    } else if (h < 160) {
        content.headerHeight = 22, content.titleSize = 10.5, content.badgeSize = 9, content.sidePadding = 6;
    } else {
        content.headerHeight = 26, content.titleSize = 12, content.badgeSize = 10, content.sidePadding = 7;
    }
    const QSizeF area(std::max(0.0, box.width() - 8), std::max(0.0, h - content.headerHeight - 8));
    content.lotArea =
        QRectF(box.left() + 4, box.top() + content.headerHeight + 4, area.width(), area.height());
    content.plan = ShelfTagLotLayoutResolver::resolve(static_cast<int>(content.lots.size()), area);
    if (!content.lots.empty())
        content.flow = ShelfTagLotFlowLayout::build(content.lots, content.plan, lotInputs, area.width());
    if (content.plan.overflow == ShelfTagLotOverflowMode::headerBadge && !content.statText.isEmpty()) {
        content.badgeMatched = std::any_of(content.lots.begin(), content.lots.end(), [&](const auto& lot) {
            return ShelfTagLotFlowLayout::isMatched(lot, matchedTagKeys);
        });
        content.badgeKey = content.badgeMatched ? QStringLiteral("shelf-lot-header-overflow-matched")
                                                : QStringLiteral("shelf-lot-header-overflow");
    }
    return content;
}

std::shared_ptr<const FloorPlanShelfContent> FloorPlanShelfContentCache::contentOf(
    const ShelfVo* shelf, const QString& fallbackLabel, const QRectF& box, const ShelfTagLotFlowInputs& lotInputs) {
    const QString key = shelf ? QString(QStringLiteral("shelf:") + shelf->id.value_or(QString()) + u':' + fallbackLabel)
                              : QString(QStringLiteral("cell:") + fallbackLabel);
    const auto found = _entries.constFind(key);
    std::vector<ShelfTagLotSummary> lots;
    bool sameTags = false;
    if (found != _entries.constEnd()) {
        const Entry& old = *found;
        // The held lists keep their records alive, so an unchanged address means the same record.
        sameTags = shelf ? (old.source == shelf ||
                            (old.shelfId == shelf->id && old.tagList == shelf->tagList))
                         : !old.source;
        const bool sameShelf = !shelf || old.source == shelf || old.shelfName == shelf->name;
        if (sameTags && sameShelf && old.fallbackLabel == fallbackLabel && old.box == box &&
            old.lotInputs == lotInputs) {
            Entry kept = _entries.take(key);
            kept.source = shelf;
            auto content = kept.content;
            _used.insert(key, std::move(kept));
            return content;
        }
        if (sameTags)
            lots = old.content->lots;
    }
    Entry entry;
    entry.source = shelf;
    if (shelf) {
        entry.shelfId = shelf->id;
        entry.shelfName = shelf->name;
        entry.tagList = shelf->tagList;
        if (!sameTags)
            lots = ShelfTagLotAggregator::aggregate(shelfTagsOf(*shelf), shelf->id);
    }
    entry.fallbackLabel = fallbackLabel;
    entry.box = box;
    entry.lotInputs = lotInputs;
    entry.content = std::make_shared<const FloorPlanShelfContent>(FloorPlanShelfContent::ofLots(
        std::move(lots), shelf, fallbackLabel, box, lotInputs.matchedTagKeys, lotInputs));
    auto content = entry.content;
    _used.insert(key, std::move(entry));
    return content;
}

void FloorPlanShelfContentCache::endBuild(const MachineFloorPlanInputs& inputs) {
    _entries = std::exchange(_used, {});
    _shelves = inputs.shelves;
    _standaloneShelves = inputs.standaloneShelves;
}

MachineFloorPlanScene MachineFloorPlanScene::build(const MachineFloorPlanInputs& in,
                                                   FloorPlanShelfContentCache* cache) {
    MachineFloorPlanScene scene;
    scene._canvasSize = QSizeF(in.areaLayout.canvasWidth, in.areaLayout.canvasHeight);
    if (in.focusedReconciliationKey && in.conflictKeys.contains(*in.focusedReconciliationKey))
        scene._focusColor = QColor(0xE8, 0xA5, 0xA0);
    else if (in.focusedReconciliationKey && in.uncoveredKeys.contains(*in.focusedReconciliationKey))
        scene._focusColor = QColor(0xE5, 0xC4, 0x6A);
    else
        scene._focusColor = floorPlanSceneSearchBlue;
    const ShelfTagLotFlowInputs lotInputs{in.matchedTagKeys, in.conflictKeys, in.uncoveredKeys,
                                          in.focusedReconciliationKey, in.reconciliationFocusActive};
    const auto shelfContent = [&](const ShelfVo* shelf, const QString& fallbackLabel, const QRectF& box) {
        if (cache)
            return cache->contentOf(shelf, fallbackLabel, box, lotInputs);
        return std::make_shared<const FloorPlanShelfContent>(
            FloorPlanShelfContent::of(shelf, fallbackLabel, box, in.matchedTagKeys, lotInputs));
    };
    const auto focused = [&](const QString& id) {
        return in.reconciliationFocusActive && !id.isEmpty() && in.focusedShelfIds.contains(id);
    };
    const auto matched = [&](const QString& id) {
        return in.hasKeywords && !id.isEmpty() && in.matchedShelfIds.contains(id);
    };
    const auto shelfDimmed = [&](const QString& id) {
        const bool isFocused = focused(id);
        const bool bySearch = in.hasKeywords && !matched(id) && !isFocused;
        const bool byFocus = in.reconciliationFocusActive && !isFocused;
        return bySearch || byFocus;
    };
    const auto addHandles = [&](FloorPlanItemKind target, const QString& id, const QRectF& box,
                                const QColor& color) {
        scene._handles.push_back(
            {FloorPlanHandleKind::move, target, id,
             QRectF(box.left() - 3 - handleSize, box.top() - 3 - handleSize, handleSize, handleSize), color});
        scene._handles.push_back({FloorPlanHandleKind::resize, target, id,
                                  QRectF(box.right() + 3, box.bottom() + 3, handleSize, handleSize), color});
    };

    int index = 0;
    for (const MachineAreaRegionVo& region : in.areaRegions) {
        FloorPlanItem item;
        item.kind = FloorPlanItemKind::region;
        item.id = region.id.value_or(QString());
        item.index = index;
        item.rect = MachineStatusCanvasMath::regionRectOf(region, index++);
        const QColor color = colorFromHex(region.colorHex);
        item.fill = floorPlanSceneAlpha(color, 0.08);
        item.border = color;
        item.textColor = color;
        item.selected = region.id && region.id == in.selectedAreaRegionId;
        item.borderWidth = item.selected ? 3 : 1.6;
        item.title = region.name && !region.name->isEmpty() ? *region.name : QStringLiteral("未命名区域");
        item.opacity = in.reconciliationFocusActive ? dimmedOpacity : 1;
        if (in.isEditing && item.selected && !item.id.isEmpty())
            addHandles(FloorPlanItemKind::region, item.id, item.rect, color);
        scene._items.push_back(std::move(item));
    }

    if (in.showShelfLayer) {
        index = 0;
        for (const ShelfLayoutGroupVo& group : in.shelfLayoutGroups) {
            const QRectF box = ShelfLayoutMath::groupRectOf(group, index);
            const QRectF origin = ShelfLayoutMath::groupRectOf(group, 0);
            const std::vector<ShelfLayoutPreviewCell> cells =
                ShelfLayoutMath::previewCells(ShelfLayoutMath::numberingOf(group));
            const std::vector<QRectF> rects = ShelfLayoutMath::cellRectsOf(group);
            const std::size_t shown = std::min(cells.size(), rects.size());
            FloorPlanItem groupItem;
            groupItem.kind = FloorPlanItemKind::shelfGroup;
            groupItem.id = group.id.value_or(QString());
            groupItem.index = index++;
            groupItem.rect = box;
            groupItem.opacity = in.isTaskDragActive ? dimmedOpacity : 1;
            groupItem.selected = group.id && group.id == in.selectedShelfLayoutGroupId;
            groupItem.title = group.name.value_or(QString());
            std::vector<FloorPlanItem> cellItems;
            bool containsFocused = false;
            for (std::size_t i = 0; i < shown; ++i) {
                const ShelfVo* shelf = shelfForCell(group, cells[i], in.shelves);
                FloorPlanItem cell;
                cell.kind = FloorPlanItemKind::groupCell;
                cell.id = shelf ? shelf->id.value_or(QString()) : QString();
                cell.groupId = groupItem.id;
                cell.index = static_cast<int>(i);
                cell.rect = rects[i].translated(box.topLeft() - origin.topLeft());
                cell.focused = focused(cell.id);
                cell.matched = matched(cell.id);
                containsFocused = containsFocused || cell.focused;
                cell.opacity = shelfDimmed(cell.id) ? dimmedOpacity : 1;
                if (cell.focused) {
                    cell.border = scene._focusColor;
                    cell.borderWidth = 1.2;
                } else if (cell.matched) {
                    cell.border = floorPlanSceneSearchBlue;
                    cell.borderWidth = 1.2;
                } else {
                    cell.border = QColor(0xB8, 0xC7, 0xD2);
                    cell.borderWidth = 0.7;
                }
                cell.fill = floorPlanSceneSurface;
                cell.title = cells[i].name;
                cell.content = shelfContent(shelf, cells[i].name, cell.rect);
                cellItems.push_back(std::move(cell));
            }
            if (groupItem.selected) {
                groupItem.border = floorPlanSceneTeal;
                groupItem.borderWidth = 2;
            } else {
                const double alpha = (in.reconciliationFocusActive && !containsFocused) ? 0.30 : 0.78;
                groupItem.border = floorPlanSceneAlpha(floorPlanSceneInk, alpha);
                groupItem.borderWidth = 1;
            }
            scene._items.push_back(std::move(groupItem));
            for (FloorPlanItem& cell : cellItems)
                scene._items.push_back(std::move(cell));
            const FloorPlanItem& added = scene._items[scene._items.size() - 1 - cellItems.size()];
            if (in.isEditing && added.selected && !added.id.isEmpty())
                addHandles(FloorPlanItemKind::shelfGroup, added.id, added.rect, floorPlanSceneTeal);
        }
        index = 0;
        for (const ShelfVo& shelf : in.standaloneShelves) {
            FloorPlanItem item;
            item.kind = FloorPlanItemKind::standaloneShelf;
            item.id = shelf.id.value_or(QString());
            item.index = index;
            item.rect = ShelfLayoutMath::standaloneRectOf(shelf, index++);
            item.key = QStringLiteral("reconciliation-shelf-opacity-") + item.id;
            item.focused = focused(item.id);
            item.matched = matched(item.id);
            item.selected = shelf.id && shelf.id == in.selectedShelfId;
            item.opacity = (in.isTaskDragActive || shelfDimmed(item.id)) ? dimmedOpacity : 1;
            item.fill = floorPlanSceneSurface;
            if (item.focused)
                item.border = scene._focusColor;
            else if (item.matched)
                item.border = floorPlanSceneSearchBlue;
            else if (item.selected)
                item.border = floorPlanSceneTeal;
            else
                item.border = floorPlanSceneAlpha(floorPlanSceneInk, 0.72);
            item.borderWidth = item.selected ? 2 : ((item.matched || item.focused) ? 1.4 : 1);
            item.content = shelfContent(&shelf, QStringLiteral("库位"), item.rect);
            if (in.isEditing && item.selected && !item.id.isEmpty())
                addHandles(FloorPlanItemKind::standaloneShelf, item.id, item.rect, floorPlanSceneTeal);
            scene._items.push_back(std::move(item));
        }
    }

    index = 0;
    for (const MachineVo& machine : in.machines) {
        FloorPlanItem item;
        item.kind = FloorPlanItemKind::machine;
        item.id = machine.id.value_or(QString());
        item.index = index;
        const MachineTypeVo* type =
            machine.machineTypeId ? in.machineTypeById.find(*machine.machineTypeId) : nullptr;
        item.rect = MachineStatusCanvasMath::rectOf(machine, index++, type);
        item.title = machine.name.value_or(QString());
        item.opacity = in.reconciliationFocusActive ? dimmedOpacity : 1;
        scene._items.push_back(std::move(item));
    }
    if (cache)
        cache->endBuild(in);
    return scene;
}

const FloorPlanItem* MachineFloorPlanScene::findByKey(const QString& key) const {
    const auto it =
        std::find_if(_items.begin(), _items.end(), [&](const FloorPlanItem& i) { return i.key == key; });
    return it == _items.end() ? nullptr : &*it;
}

MachineFloorPlanHit MachineFloorPlanScene::hitTest(
    QPointF point, const MachineFloorPlanInputs& in, const MachineFloorPlanCallbacks& cb,
    const std::function<bool(std::size_t, QPointF)>& machineTakes) const {
    using T = MachineFloorPlanHit::Target;
    for (std::size_t h = 0; h < _handles.size(); ++h) {
        if (_handles[h].rect.contains(point))
            return {T::handle, _handles[h].id, std::nullopt, std::nullopt, h};
    }
    const bool interactive = !in.isEditing;
    // A cell that lets its tap fall through hands it to the group box behind it.
    std::optional<std::size_t> fallThroughGroup;
    for (std::size_t n = _items.size(); n-- > 0;) {
        const FloorPlanItem& item = _items[n];
        if (!item.rect.contains(point))
            continue;
        switch (item.kind) {
            case FloorPlanItemKind::machine:
                if (!machineTakes || machineTakes(n, point))
                    return {T::machine, item.id, n, std::nullopt, std::nullopt};
                break;
            case FloorPlanItemKind::standaloneShelf:
            case FloorPlanItemKind::groupCell: {
                if (interactive && item.content) {
                    const FloorPlanShelfContent& c = *item.content;
                    for (const ShelfTagLotFlowCard& card : c.flow.cards) {
                        const QRectF rect = card.rect.translated(c.lotArea.topLeft());
                        if (!rect.contains(point))
                            continue;
                        const QRectF menu(rect.right() - 17, rect.top() + 1, 16, 16);
                        if (menu.contains(point))
                            return {T::lotMenu, c.shelfId.value_or(QString()), n, card.lotIndex,
                                    std::nullopt};
                        return {T::lotCard, c.shelfId.value_or(QString()), n, card.lotIndex, std::nullopt};
                    }
                    const bool overflowHit =
                        (c.flow.separateTile &&
                         c.flow.separateTile->translated(c.lotArea.topLeft()).contains(point)) ||
                        (c.flow.inlineBadge &&
                         c.flow.inlineBadge->translated(c.lotArea.topLeft()).contains(point)) ||
                        (c.plan.overflow == ShelfTagLotOverflowMode::fallbackStrip &&
                         c.lotArea.contains(point));
                    if (overflowHit && c.shelfId && cb.onOpenShelfDetail)
                        return {T::overflow, *c.shelfId, n, std::nullopt, std::nullopt};
                    if (!c.badgeKey.isEmpty() && c.shelfId && cb.onOpenShelfDetail &&
                        QRectF(item.rect.left(), item.rect.top(), item.rect.width(), c.headerHeight)
                            .contains(point))
                        return {T::headerBadge, *c.shelfId, n, std::nullopt, std::nullopt};
                }
                if (item.kind == FloorPlanItemKind::groupCell) {
                    if (!in.isEditing && !item.id.isEmpty() && cb.onShelfTap)
                        return {T::groupCell, item.id, n, std::nullopt, std::nullopt};
                    // Falls through to its group (in edit mode a cell tap selects the group).
                    for (std::size_t g = n; g-- > 0;) {
                        if (_items[g].kind == FloorPlanItemKind::shelfGroup) {
                            fallThroughGroup = g;
                            break;
                        }
                    }
                    if (fallThroughGroup) {
                        const FloorPlanItem& group = _items[*fallThroughGroup];
                        if (!group.id.isEmpty() && cb.onShelfLayoutGroupTap)
                            return {T::shelfGroup, group.id, *fallThroughGroup, std::nullopt, std::nullopt};
                    }
                    break;
                }
                const auto& tap = in.isEditing ? cb.onShelfSelected : cb.onShelfTap;
                if (!item.id.isEmpty() && tap)
                    return {T::standaloneShelf, item.id, n, std::nullopt, std::nullopt};
                break;
            }
            case FloorPlanItemKind::shelfGroup:
                if (!item.id.isEmpty() && cb.onShelfLayoutGroupTap)
                    return {T::shelfGroup, item.id, n, std::nullopt, std::nullopt};
                break;
            case FloorPlanItemKind::region:
                if (in.isEditing && !item.id.isEmpty() && cb.onAreaRegionTap)
                    return {T::region, item.id, n, std::nullopt, std::nullopt};
                break;
        }
    }
    return {};
}

std::optional<QString> MachineFloorPlanScene::dropTargetAt(QPointF point, const MachineFloorPlanInputs& in,
                                                           const MachineFloorPlanCallbacks& cb) const {
    if (in.isEditing || !cb.onShelfTagDropped || !in.showShelfLayer)
        return std::nullopt;
    for (std::size_t n = _items.size(); n-- > 0;) {
        const FloorPlanItem& item = _items[n];
        if (item.kind != FloorPlanItemKind::groupCell && item.kind != FloorPlanItemKind::standaloneShelf)
            continue;
        if (item.rect.contains(point))
            return item.id.isEmpty() ? std::nullopt : std::optional<QString>(item.id);
    }
    return std::nullopt;
}
