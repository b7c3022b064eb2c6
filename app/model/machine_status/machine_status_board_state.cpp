#include "model/machine_status/machine_status_board_state.h"

#include <algorithm>

MachineStatusBoardState::MachineStatusBoardState(std::vector<FactoryAreaVo> factoryAreas,
                                                 MachineAreaLayoutVo areaLayout,
                                                 LinkedHashMap<MachineTypeVo> machineTypeById,
                                                 bool showShelfLayer)
    : _factoryAreas(std::move(factoryAreas))
    , _areaLayout(std::move(areaLayout))
    , _machineTypeById(std::move(machineTypeById))
    , _showShelfLayer(showShelfLayer)
    , _reconciliationCounts(std::make_shared<const TagReconciliationCounts>()) {}

MachineStatusBoardState MachineStatusBoardState::initial(std::vector<FactoryAreaVo> factoryAreas,
                                                         const std::vector<MachineTypeVo>& machineTypes,
                                                         bool showShelfLayer) {
    MachineAreaLayoutVo layout;
    layout.canvasWidth = 2000;
    layout.canvasHeight = 1200;
    layout.gateDirection = QStringLiteral("south");
    return MachineStatusBoardState(std::move(factoryAreas), std::move(layout), machineTypeMapOf(machineTypes),
                                   showShelfLayer);
}

LinkedHashMap<MachineTypeVo> MachineStatusBoardState::machineTypeMapOf(
    const std::vector<MachineTypeVo>& types) {
    LinkedHashMap<MachineTypeVo> map;
    for (const MachineTypeVo& type : types) {
        if (!type.id || type.id->isEmpty())
            continue;
        map.insert(*type.id, type);
    }
    return map;
}

MachineStatusBoardState MachineStatusBoardState::copyWith(Changes c) const {
    MachineStatusBoardState next = *this;
    if (c.factoryAreas)
        next._factoryAreas = SharedList<FactoryAreaVo>(std::move(*c.factoryAreas));
    if (c.clearCurrentFactoryArea)
        next._currentFactoryArea.reset();
    else if (c.currentFactoryArea)
        next._currentFactoryArea = std::move(c.currentFactoryArea);
    if (c.areaLayout)
        next._areaLayout = std::move(*c.areaLayout);
    if (c.areaRegions)
        next._areaRegions = SharedList<MachineAreaRegionVo>(std::move(*c.areaRegions));
    if (c.machines)
        next._machines = SharedList<MachineVo>(std::move(*c.machines));
    if (c.shelfLayoutGroups)
        next._shelfLayoutGroups = SharedList<ShelfLayoutGroupVo>(std::move(*c.shelfLayoutGroups));
    if (c.shelves)
        next._shelves = SharedList<ShelfVo>(std::move(*c.shelves));
    if (c.machineTypeById)
        next._machineTypeById = SharedMap<MachineTypeVo>(std::move(*c.machineTypeById));
    if (c.unassignedTasks)
        next._unassignedTasks = SharedList<TaskVo>(std::move(*c.unassignedTasks));
    if (c.unassignedShelfTags)
        next._unassignedShelfTags = SharedList<BizTagVo>(std::move(*c.unassignedShelfTags));
    if (c.loadByMachineId)
        next._loadByMachineId = SharedMap<MachineTaskLoadVo>(std::move(*c.loadByMachineId));
    const auto pick = [](std::optional<QString>& field, bool clear, std::optional<QString>& value) {
        if (clear)
            field.reset();
        else if (value)
            field = std::move(value);
    };
    pick(next._selectedMachineId, c.clearSelectedMachine, c.selectedMachineId);
    pick(next._selectedAreaRegionId, c.clearSelectedAreaRegion, c.selectedAreaRegionId);
    pick(next._selectedShelfId, c.clearSelectedShelf, c.selectedShelfId);
    pick(next._selectedShelfLayoutGroupId, c.clearSelectedShelfLayoutGroup, c.selectedShelfLayoutGroupId);
    pick(next._selectedReconciliationGroupKey, c.clearSelectedReconciliationGroup,
         c.selectedReconciliationGroupKey);
    next._isLoading = c.isLoading.value_or(_isLoading);
    next._isSaving = c.isSaving.value_or(_isSaving);
    next._isEditing = c.isEditing.value_or(_isEditing);
    next._isLayoutDirty = c.isLayoutDirty.value_or(_isLayoutDirty);
    next._showShelfLayer = c.showShelfLayer.value_or(_showShelfLayer);
    next._auxiliaryPanel = c.auxiliaryPanel.value_or(_auxiliaryPanel);
    if (c.globalQuery)
        next._globalQuery = std::move(*c.globalQuery);
    if (c.clearReconciliationTask)
        next._reconciliationTask.reset();
    else if (c.reconciliationTask)
        next._reconciliationTask = std::move(c.reconciliationTask);
    if (c.reconciliationGroups)
        next._reconciliationGroups = SharedList<TagReconciliationGroup>(std::move(*c.reconciliationGroups));
    if (c.reconciliationCanvasGroups)
        next._reconciliationCanvasGroups =
            SharedList<TagReconciliationGroup>(std::move(*c.reconciliationCanvasGroups));
    next._activeReconciliationFilter = c.activeReconciliationFilter.value_or(_activeReconciliationFilter);
    next._reconciliationTotal = c.reconciliationTotal.value_or(_reconciliationTotal);
    if (c.reconciliationCounts)
        next._reconciliationCounts =
            std::make_shared<const TagReconciliationCounts>(std::move(*c.reconciliationCounts));
    next._isLoadingReconciliation = c.isLoadingReconciliation.value_or(_isLoadingReconciliation);
    next._isReconciliationMode = c.isReconciliationMode.value_or(_isReconciliationMode);
    return next;
}

namespace {
template <class T>
const T* machineStatusBoardStateFindById(const SharedList<T>& list, const std::optional<QString>& id) {
    if (!id)
        return nullptr;
    const auto it = std::find_if(list.begin(), list.end(), [&](const T& item) { return item.id == id; });
    return it == list.end() ? nullptr : &*it;
}
}  // namespace

const MachineVo* MachineStatusBoardState::selectedMachine() const {
    return machineStatusBoardStateFindById(_machines, _selectedMachineId);
}

const MachineAreaRegionVo* MachineStatusBoardState::selectedAreaRegion() const {
    return machineStatusBoardStateFindById(_areaRegions, _selectedAreaRegionId);
}

const ShelfVo* MachineStatusBoardState::selectedShelf() const {
    return machineStatusBoardStateFindById(_shelves, _selectedShelfId);
}

const ShelfLayoutGroupVo* MachineStatusBoardState::selectedShelfLayoutGroup() const {
    return machineStatusBoardStateFindById(_shelfLayoutGroups, _selectedShelfLayoutGroupId);
}

const MachineTypeVo* MachineStatusBoardState::selectedMachineType() const {
    const MachineVo* machine = selectedMachine();
    if (!machine || !machine->machineTypeId || machine->machineTypeId->isEmpty())
        return nullptr;
    return _machineTypeById.find(*machine->machineTypeId);
}
