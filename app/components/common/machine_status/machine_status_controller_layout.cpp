// Floor-plan editing and saving. Edits only build new board states; nothing reaches the
// server before saveLayouts, whose four writes run in order, each reading the state when it
// starts, and which always ends with the layout-change notice.
#include "components/common/machine_status/machine_status_controller.h"

#include "components/common/machine_status/machine_status_canvas_math.h"
#include "components/common/machine_status/machine_status_layout_draft.h"
#include "components/common/machine_status/shelf_layout_math.h"
#include "dao/machine_status_dao.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QDateTime>
#include <QPointer>
#include <algorithm>

namespace {

template <class T>
std::optional<std::size_t> machineStatusLayoutIndexOf(const std::vector<T>& list, const QString& id) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return i;
    }
    return std::nullopt;
}

bool machineStatusLayoutBlank(const std::optional<QString>& text) {
    return !text || text->trimmed().isEmpty();
}

}  // namespace

QString MachineStatusController::nextGateDirection(const std::optional<QString>& direction) {
    const QStringList cycle{QStringLiteral("east"), QStringLiteral("south"), QStringLiteral("west"),
                            QStringLiteral("north")};
    const qsizetype at = direction ? cycle.indexOf(*direction) : -1;
    return at < 0 ? QStringLiteral("south") : cycle[(at + 1) % cycle.size()];
}

QSizeF MachineStatusController::_currentCanvasSize() const {
    return QSizeF(_state.areaLayout().canvasWidth, _state.areaLayout().canvasHeight);
}

QString MachineStatusController::_editAreaId() const {
    if (const auto& area = _state.currentFactoryArea())
        return area->id.value_or(QString());
    return _state.areaLayout().factoryAreaId.value_or(QString());
}

// ---- Edit mode ----

void MachineStatusController::enterEditMode() {
    if (_state.isReconciliationMode() || _state.isEditing())
        return;
    MachineStatusBoardState::Changes c;
    c.isEditing = true;
    _update(std::move(c));
}

void MachineStatusController::exitEditMode() {
    MachineStatusBoardState::Changes c;
    c.isEditing = false;
    _update(std::move(c));
    startDetached(_notifyLayoutChange(true, std::nullopt));
}

// ---- Moving and resizing ----

void MachineStatusController::moveMachine(const QString& machineId, QPointF offset) {
    std::vector<MachineVo> machines = _state.machines().items();
    const auto at = machineStatusLayoutIndexOf(machines, machineId);
    if (!at)
        return;
    MachineVo& machine = machines[*at];
    const MachineTypeVo* type = nullptr;
    if (!machineStatusLayoutBlank(machine.machineTypeId))
        type = _state.machineTypeById().find(*machine.machineTypeId);
    const QRectF rect =
        MachineStatusCanvasMath::rectOf(machine, static_cast<int>(*at), type).translated(offset);
    MachineStatusCanvasMath::applyRect(machine,
                                       MachineStatusCanvasMath::clampToCanvas(rect, _currentCanvasSize()));
    MachineStatusBoardState::Changes c;
    c.machines = std::move(machines);
    c.selectedMachineId = machineId;
    c.isLayoutDirty = true;
    _update(std::move(c));
}

void MachineStatusController::_editRegion(const QString& regionId, QPointF offset, bool resize) {
    std::vector<MachineAreaRegionVo> regions = _state.areaRegions().items();
    const auto at = machineStatusLayoutIndexOf(regions, regionId);
    if (!at)
        return;
    QRectF rect = MachineStatusCanvasMath::regionRectOf(regions[*at], static_cast<int>(*at));
    rect = resize ? QRectF(rect.topLeft(), QSizeF(rect.width() + offset.x(), rect.height() + offset.y()))
                  : rect.translated(offset);
    MachineStatusCanvasMath::applyRegionRect(
        regions[*at], MachineStatusCanvasMath::clampRegionToCanvas(rect, _currentCanvasSize()));
    MachineStatusBoardState::Changes c;
    c.areaRegions = std::move(regions);
    c.selectedAreaRegionId = regionId;
    c.clearSelectedMachine = true;
    c.isLayoutDirty = true;
    _update(std::move(c));
}

void MachineStatusController::moveAreaRegion(const QString& regionId, QPointF offset) {
    _editRegion(regionId, offset, false);
}

void MachineStatusController::resizeAreaRegion(const QString& regionId, QPointF offset) {
    _editRegion(regionId, offset, true);
}

void MachineStatusController::_editStandaloneShelf(const QString& shelfId, QPointF offset, bool resize) {
    std::vector<ShelfVo> shelves = _state.shelves().items();
    const auto at = machineStatusLayoutIndexOf(shelves, shelfId);
    if (!at || !machineStatusLayoutBlank(shelves[*at].layoutGroupId))
        return;
    QRectF rect = ShelfLayoutMath::standaloneRectOf(shelves[*at], static_cast<int>(*at));
    rect = resize ? QRectF(rect.topLeft(), QSizeF(rect.width() + offset.x(), rect.height() + offset.y()))
                  : rect.translated(offset);
    ShelfLayoutMath::applyStandaloneRect(
        shelves[*at], ShelfLayoutMath::clampStandaloneToCanvas(rect, _currentCanvasSize()));
    MachineStatusBoardState::Changes c;
    c.shelves = std::move(shelves);
    c.selectedShelfId = shelfId;
    c.clearSelectedMachine = true;
    c.clearSelectedAreaRegion = true;
    c.clearSelectedShelfLayoutGroup = true;
    c.isLayoutDirty = true;
    _update(std::move(c));
}

void MachineStatusController::moveStandaloneShelf(const QString& shelfId, QPointF offset) {
    _editStandaloneShelf(shelfId, offset, false);
}

void MachineStatusController::resizeStandaloneShelf(const QString& shelfId, QPointF offset) {
    _editStandaloneShelf(shelfId, offset, true);
}

void MachineStatusController::_editShelfLayoutGroup(const QString& groupId, QPointF offset, bool resize) {
    std::vector<ShelfLayoutGroupVo> groups = _state.shelfLayoutGroups().items();
    const auto at = machineStatusLayoutIndexOf(groups, groupId);
    if (!at)
        return;
    QRectF rect = ShelfLayoutMath::groupRectOf(groups[*at], static_cast<int>(*at));
    rect = resize ? QRectF(rect.topLeft(), QSizeF(rect.width() + offset.x(), rect.height() + offset.y()))
                  : rect.translated(offset);
    ShelfLayoutMath::applyGroupRect(groups[*at],
                                    ShelfLayoutMath::clampGroupToCanvas(rect, _currentCanvasSize()));
    MachineStatusBoardState::Changes c;
    c.shelfLayoutGroups = std::move(groups);
    c.selectedShelfLayoutGroupId = groupId;
    c.clearSelectedMachine = true;
    c.clearSelectedAreaRegion = true;
    c.clearSelectedShelf = true;
    c.isLayoutDirty = true;
    _update(std::move(c));
}

void MachineStatusController::moveShelfLayoutGroup(const QString& groupId, QPointF offset) {
    _editShelfLayoutGroup(groupId, offset, false);
}

void MachineStatusController::resizeShelfLayoutGroup(const QString& groupId, QPointF offset) {
    _editShelfLayoutGroup(groupId, offset, true);
}

// ---- Regions ----

void MachineStatusController::addAreaRegion(MachineAreaRegionVo region) {
    std::vector<MachineAreaRegionVo> regions = _state.areaRegions().items();
    region.factoryAreaId = _editAreaId();
    if (!region.id) {
        const AppClock& clock = _options.clock ? *_options.clock : AppClock::system();
        region.id = QStringLiteral("local-region-") + QString::number(clock.now().toMSecsSinceEpoch() * 1000);
    }
    region.name = MachineStatusCanvasMath::normalizeRegionName(region.name);
    region.colorHex = MachineStatusCanvasMath::normalizeRegionColor(region.colorHex);
    MachineStatusCanvasMath::applyRegionRect(
        region, MachineStatusCanvasMath::clampRegionToCanvas(
                    MachineStatusCanvasMath::regionRectOf(region, static_cast<int>(regions.size())),
                    _currentCanvasSize()));
    const QString id = *region.id;
    regions.push_back(std::move(region));
    MachineStatusBoardState::Changes c;
    c.areaRegions = std::move(regions);
    c.selectedAreaRegionId = id;
    c.clearSelectedMachine = true;
    c.isLayoutDirty = true;
    _update(std::move(c));
}

void MachineStatusController::updateAreaRegion(MachineAreaRegionVo region) {
    if (!region.id || region.id->isEmpty())
        return;
    std::vector<MachineAreaRegionVo> regions = _state.areaRegions().items();
    const auto at = machineStatusLayoutIndexOf(regions, *region.id);
    if (!at) {
        addAreaRegion(std::move(region));
        return;
    }
    if (!region.factoryAreaId)
        region.factoryAreaId = _editAreaId();
    region.name = MachineStatusCanvasMath::normalizeRegionName(region.name);
    region.colorHex = MachineStatusCanvasMath::normalizeRegionColor(region.colorHex);
    MachineStatusCanvasMath::applyRegionRect(
        region,
        MachineStatusCanvasMath::clampRegionToCanvas(
            MachineStatusCanvasMath::regionRectOf(region, static_cast<int>(*at)), _currentCanvasSize()));
    const QString id = *region.id;
    regions[*at] = std::move(region);
    MachineStatusBoardState::Changes c;
    c.areaRegions = std::move(regions);
    c.selectedAreaRegionId = id;
    c.clearSelectedMachine = true;
    c.isLayoutDirty = true;
    _update(std::move(c));
}

void MachineStatusController::removeSelectedAreaRegion() {
    const auto& selected = _state.selectedAreaRegionId();
    if (!selected || selected->isEmpty())
        return;
    std::vector<MachineAreaRegionVo> regions = _state.areaRegions().items();
    std::erase_if(regions, [&](const MachineAreaRegionVo& r) { return r.id == *selected; });
    MachineStatusBoardState::Changes c;
    c.areaRegions = std::move(regions);
    c.clearSelectedAreaRegion = true;
    c.isLayoutDirty = true;
    _update(std::move(c));
}

void MachineStatusController::selectAreaRegion(const std::optional<QString>& regionId) {
    MachineStatusBoardState::Changes c;
    if (!regionId) {
        c.clearSelectedAreaRegion = true;
    } else if (machineStatusLayoutIndexOf(_state.areaRegions().items(), *regionId)) {
        c.selectedAreaRegionId = *regionId;
        c.clearSelectedMachine = true;
    } else {
        return;
    }
    _update(std::move(c));
}

// ---- Shelf groups and shelves ----

void MachineStatusController::selectShelfLayoutGroup(const std::optional<QString>& groupId) {
    MachineStatusBoardState::Changes c;
    if (!groupId) {
        c.clearSelectedShelfLayoutGroup = true;
    } else if (machineStatusLayoutIndexOf(_state.shelfLayoutGroups().items(), *groupId)) {
        c.selectedShelfLayoutGroupId = *groupId;
        c.clearSelectedMachine = true;
        c.clearSelectedAreaRegion = true;
        c.clearSelectedShelf = true;
    } else {
        return;
    }
    _update(std::move(c));
}

void MachineStatusController::removeShelfFromBoard(const QString& shelfId) {
    if (shelfId.isEmpty())
        return;
    std::vector<ShelfVo> shelves = _state.shelves().items();
    if (std::erase_if(shelves, [&](const ShelfVo& s) { return s.id == shelfId; }) == 0)
        return;
    MachineStatusBoardState::Changes c;
    c.shelves = std::move(shelves);
    c.clearSelectedShelf = true;
    c.clearSelectedShelfLayoutGroup = true;
    c.isLayoutDirty = true;
    _update(std::move(c));
}

QCoro::Task<> MachineStatusController::setShelfLayerVisible(bool visible) {
    if (_state.showShelfLayer() == visible)
        co_return;
    MachineStatusBoardState::Changes c;
    c.showShelfLayer = visible;
    if (!visible) {
        c.shelfLayoutGroups.emplace();
        c.shelves.emplace();
        c.clearSelectedShelf = true;
        c.clearSelectedShelfLayoutGroup = true;
    }
    _update(std::move(c));
    auto reloading = refresh();
    co_await std::move(reloading);
}

// ---- Area layout and machine types ----

void MachineStatusController::updateCanvasSize(std::optional<double> width, std::optional<double> height) {
    MachineAreaLayoutVo layout = _state.areaLayout();
    layout.canvasWidth = MachineStatusCanvasMath::clampCanvasWidth(width.value_or(layout.canvasWidth));
    layout.canvasHeight = MachineStatusCanvasMath::clampCanvasHeight(height.value_or(layout.canvasHeight));
    MachineStatusBoardState::Changes c;
    c.machines = clampMachinesToCanvas(_state.machines().items(), _state.machineTypeById(), layout);
    c.areaRegions = clampRegionsToCanvas(_state.areaRegions().items(), layout);
    c.areaLayout = std::move(layout);
    c.isLayoutDirty = true;
    _update(std::move(c));
}

void MachineStatusController::rotateGateDirection() {
    MachineAreaLayoutVo layout = _state.areaLayout();
    layout.gateDirection = nextGateDirection(layout.gateDirection);
    MachineStatusBoardState::Changes c;
    c.areaLayout = std::move(layout);
    c.isLayoutDirty = true;
    _update(std::move(c));
}

void MachineStatusController::upsertMachineType(const MachineTypeVo& type) {
    if (!type.id || type.id->isEmpty())
        return;
    LinkedHashMap<MachineTypeVo> types = _state.machineTypeById().map();
    types.insert(*type.id, type);
    MachineStatusBoardState::Changes c;
    c.machines = clampMachinesToCanvas(_state.machines().items(), SharedMap<MachineTypeVo>(types),
                                       _state.areaLayout());
    c.machineTypeById = std::move(types);
    if (_state.isEditing())
        c.isLayoutDirty = true;
    _update(std::move(c));
}

// ---- Saving ----

QCoro::Task<std::optional<CommonMessage>> MachineStatusController::saveLayouts() {
    const QString areaId = _editAreaId();
    if (areaId.isEmpty()) {
        const QString message = QStringLiteral("缺少厂区，无法保存布局");
        InfoUtils::error(message);
        co_return CommonMessage(false, message);
    }
    QPointer<MachineStatusController> self(this);
    _setSaving(true);
    std::optional<CommonMessage> result;
    try {
        // Each step reads the board when it starts: an edit between steps goes out with the later ones.
        std::optional<CommonMessage> refused;
        for (int step = 0; step < 4 && !refused && self; ++step) {
            QCoro::Task<CommonMessage> sending = [&]() -> QCoro::Task<CommonMessage> {
                switch (step) {
                    case 0:
                        return _dao.saveAreaLayout(_state.areaLayout());
                    case 1:
                        return _dao.saveAreaRegions(areaId, _state.areaRegions().items());
                    case 2:
                        return _dao.saveMachineLayouts(_state.machines().items());
                    default:
                        return _dao.saveShelfLayouts(areaId, _state.shelfLayoutGroups().items(),
                                                     _shelvesForLayoutSave());
                }
            }();
            static const QString failures[] = {
                QStringLiteral("保存厂区布局失败"), QStringLiteral("保存区域划分失败"),
                QStringLiteral("保存设备位置失败"), QStringLiteral("保存库位布局失败")};
            static const QString successes[] = {
                QStringLiteral("厂区布局已保存"), QStringLiteral("区域划分已保存"),
                QStringLiteral("设备位置已保存"), QStringLiteral("库位布局已保存")};
            const CommonMessage reply =
                withUserMessage(co_await std::move(sending), failures[step], successes[step]);
            if (!reply.success)
                refused = reply;
        }
        if (self) {
            if (refused) {
                _setSaving(false);
                result = refused;
            } else {
                MachineStatusBoardState::Changes c;
                c.isSaving = false;
                c.isEditing = false;
                c.isLayoutDirty = false;
                _update(std::move(c));
                _rememberPersistedShelfLayout(_state.shelfLayoutGroups().items(), _state.shelves().items());
                result = CommonMessage(true, QStringLiteral("设备布局已保存"));
            }
        }
    } catch (...) {
        if (self) {
            _setSaving(false);
            _logActionError(QStringLiteral("保存设备布局"), std::current_exception());
        }
    }
    if (self) {
        auto notifying = _notifyLayoutChange(false, areaId);
        co_await std::move(notifying);
    }
    co_return result;
}

std::vector<ShelfVo> MachineStatusController::_shelvesForLayoutSave() const {
    std::vector<ShelfVo> standalone;
    for (const ShelfVo& shelf : _state.shelves()) {
        if (machineStatusLayoutBlank(shelf.layoutGroupId))
            standalone.push_back(shelf);
    }
    return standalone;
}

void MachineStatusController::_rememberPersistedShelfLayout(const std::vector<ShelfLayoutGroupVo>& groups,
                                                            const std::vector<ShelfVo>& shelves) {
    LinkedHashMap<ShelfLayoutGroupVo> groupsById;
    for (const ShelfLayoutGroupVo& group : groups) {
        if (!machineStatusLayoutBlank(group.id))
            groupsById.insert(group.id->trimmed(), group);
    }
    LinkedHashMap<ShelfVo> shelvesById;
    for (const ShelfVo& shelf : shelves) {
        if (!machineStatusLayoutBlank(shelf.id))
            shelvesById.insert(shelf.id->trimmed(), shelf);
    }
    _persistedShelfLayoutGroupsById = std::move(groupsById);
    _persistedShelvesById = std::move(shelvesById);
}

std::optional<ShelfVo> MachineStatusController::persistedShelfForForm(const QString& shelfId) const {
    const ShelfVo* shelf = _persistedShelvesById.find(shelfId.trimmed());
    return shelf ? std::optional<ShelfVo>(*shelf) : std::nullopt;
}

std::optional<ShelfLayoutGroupVo> MachineStatusController::persistedShelfLayoutGroupForForm(
    const QString& groupId) const {
    const ShelfLayoutGroupVo* group = _persistedShelfLayoutGroupsById.find(groupId.trimmed());
    return group ? std::optional<ShelfLayoutGroupVo>(*group) : std::nullopt;
}

std::vector<ShelfVo> MachineStatusController::persistedShelvesForForm(const QString& factoryAreaId) const {
    std::vector<ShelfVo> out;
    const QString wanted = factoryAreaId.trimmed();
    for (const auto& [id, shelf] : _persistedShelvesById) {
        const QString area = shelf.factoryAreaId.value_or(QString()).trimmed();
        if (area.isEmpty() || area == wanted)
            out.push_back(shelf);
    }
    return out;
}

// ---- Reloading after a form save, keeping unsaved edits ----

QCoro::Task<> MachineStatusController::refreshAfterShelfFormSave(std::optional<QString> shelfId) {
    auto refreshing = _refreshAfterFormSave(MachineStatusLayoutDraft::normalizeIdSet({shelfId}), {});
    co_await std::move(refreshing);
}

QCoro::Task<> MachineStatusController::refreshAfterShelfLayoutGroupFormSave(std::optional<QString> groupId) {
    auto refreshing = _refreshAfterFormSave({}, MachineStatusLayoutDraft::normalizeIdSet({groupId}));
    co_await std::move(refreshing);
}

QCoro::Task<> MachineStatusController::_refreshAfterFormSave(QSet<QString> shelfIds, QSet<QString> groupIds) {
    QPointer<MachineStatusController> self(this);
    const QString areaId = _currentAreaId();
    std::exception_ptr failure;
    try {
        auto refreshing = _refreshPreservingLayoutDraft(std::move(shelfIds), std::move(groupIds));
        co_await std::move(refreshing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        auto notifying =
            _notifyLayoutChange(false, areaId.isEmpty() ? std::nullopt : std::optional<QString>(areaId));
        co_await std::move(notifying);
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> MachineStatusController::_refreshPreservingLayoutDraft(
    QSet<QString> formSavedShelfIds, QSet<QString> formSavedShelfLayoutGroupIds) {
    if (!_canReadBoard) {
        _clearBoardForMissingPermission();
        co_return;
    }
    if (!_state.currentFactoryArea())
        co_return;
    if (!_state.isLayoutDirty()) {
        auto refreshing = refresh();
        co_await std::move(refreshing);
        co_return;
    }
    auto draft = std::make_shared<const MachineStatusLayoutDraft>(
        _captureLayoutDraft(std::move(formSavedShelfIds), std::move(formSavedShelfLayoutGroupIds)));
    const FactoryAreaVo area = *_state.currentFactoryArea();
    MachineStatusBoardState::Changes c;
    c.isLoading = true;
    _update(std::move(c));
    QFuture<bool> load = _loadBoard(area, false, std::move(draft));
    co_await load;
}

MachineStatusLayoutDraft MachineStatusController::_captureLayoutDraft(
    QSet<QString> formSavedShelfIds, QSet<QString> formSavedShelfLayoutGroupIds) const {
    MachineStatusLayoutDraft draft;
    draft.areaLayout = _state.areaLayout();
    draft.areaRegions = _state.areaRegions().items();
    draft.machines = _state.machines().items();
    draft.shelfLayoutGroups = _state.shelfLayoutGroups().items();
    draft.shelves = _state.shelves().items();
    draft.formSavedShelfIds = std::move(formSavedShelfIds);
    draft.formSavedShelfLayoutGroupIds = std::move(formSavedShelfLayoutGroupIds);
    return draft;
}

// ---- The layout-change notice ----

QCoro::Task<> MachineStatusController::_notifyLayoutChange(bool discardAfterAttempt,
                                                           std::optional<QString> requestedFactoryAreaId) {
    QString areaId = _layoutNotificationAreaId.value_or(requestedFactoryAreaId.value_or(QString()));
    if (!_layoutNotificationAreaId && !requestedFactoryAreaId)
        areaId = _editAreaId();
    if (areaId.isEmpty())
        co_return;
    _layoutNotificationAreaId = areaId;
    QPointer<MachineStatusController> self(this);
    bool sent = false;
    try {
        auto notifying = _dao.notifyLayoutChange(areaId);
        co_await std::move(notifying);
        sent = true;
    } catch (...) {
        // Never shown: the area stays owed unless told to give up.
    }
    if (self && _layoutNotificationAreaId == areaId && (sent || discardAfterAttempt))
        _layoutNotificationAreaId.reset();
}

QCoro::Task<> MachineStatusController::_finishLayoutNotificationContext() {
    std::optional<QString> areaId = std::exchange(_layoutNotificationAreaId, std::nullopt);
    if (!areaId && _state.isEditing() && _state.currentFactoryArea())
        areaId = _state.currentFactoryArea()->id;
    if (!areaId || areaId->isEmpty())
        co_return;
    try {
        auto notifying = _dao.notifyLayoutChange(*areaId);
        co_await std::move(notifying);
    } catch (...) {
        // The board has left the area: nobody is left to retry.
    }
}
