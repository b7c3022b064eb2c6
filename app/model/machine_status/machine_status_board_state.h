#pragma once

#include "model/basic/local/factory_area_vo.h"
#include "model/basic/local/machine_type_vo.h"
#include "model/basic/local/machine_vo.h"
#include "model/basic/local/shelf_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/task_vo.h"
#include "model/machine_status/machine_area_layout_vo.h"
#include "model/machine_status/machine_area_region_vo.h"
#include "model/machine_status/machine_task_load_vo.h"
#include "model/machine_status/shelf_layout_group_vo.h"
#include "model/machine_status/tag_reconciliation_models.h"
#include "utils/linked_hash_map.h"

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A list that successive board states share: it is never changed after it is made, so a
// new state that keeps a list copies one pointer, not the records.
template <class T>
class SharedList {
public:
    SharedList() : _items(std::make_shared<const std::vector<T>>()) {}
    SharedList(std::vector<T> items) : _items(std::make_shared<const std::vector<T>>(std::move(items))) {}

    const std::vector<T>& items() const { return *_items; }
    auto begin() const { return _items->begin(); }
    auto end() const { return _items->end(); }
    qsizetype size() const { return static_cast<qsizetype>(_items->size()); }
    bool isEmpty() const { return _items->empty(); }
    const T& operator[](qsizetype i) const { return (*_items)[static_cast<std::size_t>(i)]; }
    // Whether both share one list (a state that did not touch it).
    bool sharesWith(const SharedList& other) const { return _items == other._items; }

private:
    std::shared_ptr<const std::vector<T>> _items;
};

// An insertion-ordered map that successive board states share, never changed after it is made.
template <class V>
class SharedMap {
public:
    SharedMap() : _map(std::make_shared<const LinkedHashMap<V>>()) {}
    SharedMap(LinkedHashMap<V> map) : _map(std::make_shared<const LinkedHashMap<V>>(std::move(map))) {}

    const LinkedHashMap<V>& map() const { return *_map; }
    const V* find(const QString& key) const { return _map->find(key); }
    bool contains(const QString& key) const { return _map->contains(key); }
    qsizetype size() const { return _map->size(); }
    bool isEmpty() const { return _map->isEmpty(); }
    auto begin() const { return _map->begin(); }
    auto end() const { return _map->end(); }
    bool sharesWith(const SharedMap& other) const { return _map == other._map; }

private:
    std::shared_ptr<const LinkedHashMap<V>> _map;
};

enum class MachineStatusAuxiliaryPanel { none, unassignedTasks, unassignedShelfTags };

// Group count per reconciliation filter, in the order they were given.
using TagReconciliationCounts = std::vector<std::pair<TagReconciliationFilter, qint64>>;

// Everything the machine status board shows for one factory area. A state never changes;
// a change is a new state made with copyWith, which shares every list it does not replace.
class MachineStatusBoardState {
public:
    // One optional value per field: an absent value keeps the field. A nullable field becomes
    // null only through its clear flag, which wins over a value given for the same field.
    struct Changes {
        std::optional<std::vector<FactoryAreaVo>> factoryAreas;
        std::optional<FactoryAreaVo> currentFactoryArea;
        std::optional<MachineAreaLayoutVo> areaLayout;
        std::optional<std::vector<MachineAreaRegionVo>> areaRegions;
        std::optional<std::vector<MachineVo>> machines;
        std::optional<std::vector<ShelfLayoutGroupVo>> shelfLayoutGroups;
        std::optional<std::vector<ShelfVo>> shelves;
        std::optional<LinkedHashMap<MachineTypeVo>> machineTypeById;
        std::optional<std::vector<TaskVo>> unassignedTasks;
        std::optional<std::vector<BizTagVo>> unassignedShelfTags;
        std::optional<LinkedHashMap<MachineTaskLoadVo>> loadByMachineId;
        std::optional<QString> selectedMachineId;
        std::optional<QString> selectedAreaRegionId;
        std::optional<QString> selectedShelfId;
        std::optional<QString> selectedShelfLayoutGroupId;
        std::optional<bool> isLoading;
        std::optional<bool> isSaving;
        std::optional<bool> isEditing;
        std::optional<bool> isLayoutDirty;
        std::optional<bool> showShelfLayer;
        std::optional<MachineStatusAuxiliaryPanel> auxiliaryPanel;
        std::optional<QString> globalQuery;
        std::optional<TagReconciliationTask> reconciliationTask;
        std::optional<std::vector<TagReconciliationGroup>> reconciliationGroups;
        std::optional<std::vector<TagReconciliationGroup>> reconciliationCanvasGroups;
        std::optional<TagReconciliationFilter> activeReconciliationFilter;
        std::optional<qint64> reconciliationTotal;
        std::optional<TagReconciliationCounts> reconciliationCounts;
        std::optional<bool> isLoadingReconciliation;
        std::optional<bool> isReconciliationMode;
        std::optional<QString> selectedReconciliationGroupKey;

        bool clearCurrentFactoryArea = false;
        bool clearSelectedMachine = false;
        bool clearSelectedAreaRegion = false;
        bool clearSelectedShelf = false;
        bool clearSelectedShelfLayoutGroup = false;
        bool clearReconciliationTask = false;
        bool clearSelectedReconciliationGroup = false;
    };

    MachineStatusBoardState(std::vector<FactoryAreaVo> factoryAreas, MachineAreaLayoutVo areaLayout,
                            LinkedHashMap<MachineTypeVo> machineTypeById, bool showShelfLayer);

    // A controller that has loaded nothing: a 2000 × 1200 canvas whose gate faces south.
    static MachineStatusBoardState initial(std::vector<FactoryAreaVo> factoryAreas,
                                           const std::vector<MachineTypeVo>& machineTypes,
                                           bool showShelfLayer);
    // Types by id, skipping empty ids; a repeated id keeps its first position and the last value.
    static LinkedHashMap<MachineTypeVo> machineTypeMapOf(const std::vector<MachineTypeVo>& types);

    MachineStatusBoardState copyWith(Changes changes) const;

    const SharedList<FactoryAreaVo>& factoryAreas() const { return _factoryAreas; }
    const std::optional<FactoryAreaVo>& currentFactoryArea() const { return _currentFactoryArea; }
    const MachineAreaLayoutVo& areaLayout() const { return _areaLayout; }
    const SharedList<MachineAreaRegionVo>& areaRegions() const { return _areaRegions; }
    const SharedList<MachineVo>& machines() const { return _machines; }
    const SharedList<ShelfLayoutGroupVo>& shelfLayoutGroups() const { return _shelfLayoutGroups; }
    const SharedList<ShelfVo>& shelves() const { return _shelves; }
    const SharedMap<MachineTypeVo>& machineTypeById() const { return _machineTypeById; }
    const SharedList<TaskVo>& unassignedTasks() const { return _unassignedTasks; }
    const SharedList<BizTagVo>& unassignedShelfTags() const { return _unassignedShelfTags; }
    const SharedMap<MachineTaskLoadVo>& loadByMachineId() const { return _loadByMachineId; }
    const std::optional<QString>& selectedMachineId() const { return _selectedMachineId; }
    const std::optional<QString>& selectedAreaRegionId() const { return _selectedAreaRegionId; }
    const std::optional<QString>& selectedShelfId() const { return _selectedShelfId; }
    const std::optional<QString>& selectedShelfLayoutGroupId() const { return _selectedShelfLayoutGroupId; }
    bool isLoading() const { return _isLoading; }
    bool isSaving() const { return _isSaving; }
    bool isEditing() const { return _isEditing; }
    bool isLayoutDirty() const { return _isLayoutDirty; }
    bool showShelfLayer() const { return _showShelfLayer; }
    MachineStatusAuxiliaryPanel auxiliaryPanel() const { return _auxiliaryPanel; }
    const QString& globalQuery() const { return _globalQuery; }
    const std::optional<TagReconciliationTask>& reconciliationTask() const { return _reconciliationTask; }
    const SharedList<TagReconciliationGroup>& reconciliationGroups() const { return _reconciliationGroups; }
    const SharedList<TagReconciliationGroup>& reconciliationCanvasGroups() const {
        return _reconciliationCanvasGroups;
    }
    TagReconciliationFilter activeReconciliationFilter() const { return _activeReconciliationFilter; }
    qint64 reconciliationTotal() const { return _reconciliationTotal; }
    const TagReconciliationCounts& reconciliationCounts() const { return *_reconciliationCounts; }
    bool isLoadingReconciliation() const { return _isLoadingReconciliation; }
    bool isReconciliationMode() const { return _isReconciliationMode; }
    const std::optional<QString>& selectedReconciliationGroupKey() const {
        return _selectedReconciliationGroupKey;
    }

    // The selected element, or null when the id names none (ids compared exactly).
    const MachineVo* selectedMachine() const;
    const MachineAreaRegionVo* selectedAreaRegion() const;
    const ShelfVo* selectedShelf() const;
    const ShelfLayoutGroupVo* selectedShelfLayoutGroup() const;
    const MachineTypeVo* selectedMachineType() const;

private:
    SharedList<FactoryAreaVo> _factoryAreas;
    std::optional<FactoryAreaVo> _currentFactoryArea;
    MachineAreaLayoutVo _areaLayout;
    SharedList<MachineAreaRegionVo> _areaRegions;
    SharedList<MachineVo> _machines;
    SharedList<ShelfLayoutGroupVo> _shelfLayoutGroups;
    SharedList<ShelfVo> _shelves;
    SharedMap<MachineTypeVo> _machineTypeById;
    SharedList<TaskVo> _unassignedTasks;
    SharedList<BizTagVo> _unassignedShelfTags;
    SharedMap<MachineTaskLoadVo> _loadByMachineId;
    std::optional<QString> _selectedMachineId;
    std::optional<QString> _selectedAreaRegionId;
    std::optional<QString> _selectedShelfId;
    std::optional<QString> _selectedShelfLayoutGroupId;
    bool _isLoading = false;
    bool _isSaving = false;
    bool _isEditing = false;
    bool _isLayoutDirty = false;
    bool _showShelfLayer = true;
    MachineStatusAuxiliaryPanel _auxiliaryPanel = MachineStatusAuxiliaryPanel::none;
    QString _globalQuery;
    std::optional<TagReconciliationTask> _reconciliationTask;
    SharedList<TagReconciliationGroup> _reconciliationGroups;
    SharedList<TagReconciliationGroup> _reconciliationCanvasGroups;
    TagReconciliationFilter _activeReconciliationFilter = TagReconciliationFilter::tagConflict;
    qint64 _reconciliationTotal = 0;
    std::shared_ptr<const TagReconciliationCounts> _reconciliationCounts;
    bool _isLoadingReconciliation = false;
    bool _isReconciliationMode = false;
    std::optional<QString> _selectedReconciliationGroupKey;
};
