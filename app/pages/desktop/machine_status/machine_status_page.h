#pragma once

#include "components/common/machine_status/machine_status_form_requests.h"
#include "components/common/machine_status/machine_status_task_summary.h"
#include "components/common/machine_status/shelf_detail_rules.h"
#include "components/common/machine_status/shelf_tag_lot_card.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/data_table/conditions/condition_builder.h"
#include "model/basic/local/factory_area_vo.h"
#include "model/basic/local/machine_type_vo.h"
#include "model/machine_status/machine_area_region_vo.h"
#include "model/machine_status/machine_status_board_state.h"
#include "model/sys/basic_local_vo.h"
#include "model/sys/common_message.h"
#include "pages/desktop/machine_status/machine_status_task_assignment.h"
#include "utils/linked_hash_map.h"

#include <QCoroTask>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AppClock;
class AppTimer;
class BizTagDao;
class BizTagVo;
class BlocProvider;
class DesktopMachineAreaPane;
class DesktopMachineBlock;
class DesktopMachineBoardToolbar;
class DesktopMachineTaskStrip;
class DesktopTagReconciliationTray;
class DesktopTagReconciliationTaskStatus;
class DesktopUnassignedShelfTagStrip;
class FactoryStatusSseSource;
class ImmersiveModeBLoC;
class LocalBLoC;
class MachineFloorPlanCanvas;
class MachineFloorPlanViewController;
class MachineStatusController;
class MachineStatusDao;
class QGridLayout;
class QLabel;
class QStackedLayout;
class RoutePageRegistry;
class StockVo;
struct MachineStatusGlobalQueryMatch;
struct ShelfTagLotResolvedAction;

// What an adjustment of a reconciliation group counts: the node, its product and the fixed batch.
struct ReconciliationCountRequest {
    QString itemId;
    QString movementType;  // "RP" gain, "CP" loss
    std::shared_ptr<StockVo> stock;
    double quantity = 0;
    std::optional<QString> batchId;  // none for the default batch
    QString batchCode;
    bool defaultBatch = false;
};

// The screen "InventoryDialog", opened by name, counting a group's node: the group's product,
// movement type and difference as the prefilled amount, on a batch the count cannot change.
QWidget* buildReconciliationInventoryScreen(QWidget* parent, const ReconciliationCountRequest& request);

// The node graph of a group's product, on the group's node and batch.
struct ReconciliationGraphRequest {
    QString itemId;
    QString nodeId;
    std::optional<QString> batchId;  // none for the default batch
    QString batchCode;
    bool defaultBatch = false;
};

// What the page reads from the app; the route fills it from the state holder, tests with fakes.
struct MachineStatusPageEnvironment {
    std::function<bool(const QString&)> hasResource;
    // Enabled entries of the "factoryArea" and "machineType" dictionaries.
    std::function<std::vector<FactoryAreaVo>()> factoryAreas;
    std::function<std::vector<MachineTypeVo>()> machineTypes;
    std::function<QString(const QString& typeId)> machineTypeName;
    // Text and status class of a server dictionary value.
    std::function<std::pair<QString, QString>(const QString& type, const QString& value)> dictionaryEntry;
    // The "item" dictionary for the global query; none matches nothing by name.
    std::function<const LinkedHashMap<BasicLocalVoPtr>*()> items;
    std::shared_ptr<const MachineStatusDao> dao;
    std::shared_ptr<FactoryStatusSseSource> events;  // none: no live updates
    AppClock* clock = nullptr;
    ImmersiveModeBLoC* immersive = nullptr;
    // Call the listener (while `context` lives) when the user's details or the factory-area
    // dictionary change.
    using Listen = std::function<void(QObject* context, std::function<void()> listener)>;
    Listen onUserDetailsChanged;
    Listen onFactoryAreasChanged;
    // The stored shelf-layer choice (none: absent or unreadable) and its store.
    std::function<std::optional<bool>()> readShelfLayerPreference;
    std::function<void(bool)> writeShelfLayerPreference;
    // Starts loading the server dictionaries not held yet.
    std::function<void(const QStringList& types)> loadDictionaries;
    // Dictionaries, local records and clock of the event list's search boxes and cells.
    ConditionInputContext eventListContext;
    // Whether "/machine_status" is the shell's active root (true outside a shell).
    std::function<bool(const QWidget*)> isActiveRoot;
    // Unit names for the lot texts; none shows ids.
    std::function<QString(const QString& unitId)> unitName;
    // A tag's quantity in its unit; none: the quantity text with `unitName`.
    std::function<QWidget*(const BizTagVo& tag, QWidget* parent)> tagQuantityView;
    // (id, name) of the shelves a lot may move to within a managed area; none offers none.
    std::function<std::vector<std::pair<QString, QString>>(const std::optional<QString>& managedAreaId)>
        shelfOptions;
    // The dispatch task form and the stock-out form of a lot; each completes true once saved.
    // None: the action says the form is not connected.
    std::function<QWidget*(QWidget* parent, const ShelfLotFormRequest&)> buildDispatchTaskForm;
    std::function<QWidget*(QWidget* parent, const ShelfLotFormRequest&)> buildStockOutForm;
    // The mobile board's full-screen twins of those forms; each pops its route with true once
    // saved. None: the action says the form is not connected.
    std::function<QWidget*(QWidget* parent, const ShelfLotFormRequest&)> buildDispatchTaskPage;
    std::function<QWidget*(QWidget* parent, const ShelfLotFormRequest&)> buildStockOutPage;
    // The mobile shelf picker (parent, managed area id, current shelf id, change callback); none:
    // the one over the local shelf dictionary.
    std::function<QWidget*(QWidget* parent, const std::optional<QString>& managedAreaId,
                           const std::optional<QString>& shelfId,
                           std::function<void(const std::optional<QString>&)> onChanged)>
        mobileShelfPicker;
    // An item's node graph over `context`, in the workspace of `source` when given; none opens
    // nothing.
    std::function<void(QWidget* context, const ShowItemDialogRequest& request,
                       WorkspaceControlSourcePtr source)>
        showItemDialog;
    // Reconciliation: the enabled managed areas, the areas the user may add records in (none:
    // no area list), area rights, and the stored choice of the start dialog.
    std::function<std::vector<BasicLocalVoPtr>()> managedAreas;
    // The "managedArea" dictionary, from which the start dialog names the chosen areas.
    std::function<LocalBLoC*()> managedAreaDictionary;
    std::function<std::optional<QStringList>()> fetchAuthIds;
    std::function<bool(const QString& code, const std::optional<QString>& areaId, const QString& key)>
        hasPermission;
    std::function<QStringList()> readReconciliationAreaIds;
    std::function<void(const QStringList&)> writeReconciliationAreaIds;
    // The remedies' forms; each completes true once saved. None: the card-issuing dialog of the
    // app for binding; for the others the action says the form is not connected.
    std::function<QWidget*(QWidget* parent, std::shared_ptr<StockVo> stock,
                           const TagReconciliationGroup& group)>
        buildStockBindDialog;
    std::function<QWidget*(QWidget* parent, const ReconciliationCountRequest&)> buildInventoryDialog;
    std::function<QWidget*(QWidget* parent, const ReconciliationGraphRequest&)> buildNodeGraph;

    static MachineStatusPageEnvironment fromProvider(BlocProvider& provider);
};

// The desktop machine status page: the floor plan of one factory area with its machines,
// regions and shelves, the area list and the board toolbar. It owns the board controller;
// its views hold no logic. Every dialog and foreground action goes through its guards, which
// pause the board's automatic refresh while they run.
class MachineStatusPage : public QWidget {
    Q_OBJECT

public:
    explicit MachineStatusPage(MachineStatusPageEnvironment environment, QWidget* parent = nullptr);
    ~MachineStatusPage() override;

    static void registerRoute(RoutePageRegistry& screens);

    MachineStatusController* controller() const { return _controller.get(); }
    MachineFloorPlanCanvas* canvas() const { return _canvas; }
    DesktopMachineBoardToolbar* toolbar() const { return _toolbar; }
    DesktopMachineAreaPane* areaPane() const { return _areaPane; }
    DesktopTagReconciliationTray* reconciliationTray() const { return _tray; }
    DesktopUnassignedShelfTagStrip* unassignedShelfTagStrip() const { return _tagStrip; }
    const std::optional<MachineStatusShelfTagDragPayload>& shelfTagDragPayload() const {
        return _shelfTagDragPayload;
    }
    const DesktopMachineBlock& machineBlock() const { return *_block; }
    qint64 requestGeneration() const { return _requestGeneration; }
    bool factoryStatusSseActive() const { return _factoryStatusSseActive; }
    bool foregroundActionLoading() const { return _foregroundActionLoading; }
    double canvasScale() const;

    // ---- Page guards ----
    // The workspace source of the page's dialogs, enabled with the board right; none outside
    // a workspace.
    WorkspaceControlSourcePtr factorySource() const;
    // Opens a dialog under a leased refresh pause; none when refused, or when the page or
    // its source died meanwhile.
    QCoro::Task<std::optional<QVariant>> showBlockedDialog(WorkspaceContentBuilder builder,
                                                           bool global = false);
    // True while the page lives, the request generation and the area are unchanged and the
    // source (if any) is interactive.
    std::function<bool()> captureFactoryRequest();
    // Runs one foreground action under the loading overlay; none when one already runs.
    QCoro::Task<std::optional<QVariant>> runWithForegroundActionLoading(
        std::function<QCoro::Task<QVariant>()> action, QString text);

    // ---- Handlers ----
    void setCanvasScale(double value);
    QCoro::Task<> refreshBoard();
    QCoro::Task<> selectArea(FactoryAreaVo area);
    void toggleUnassignedTasks();
    QCoro::Task<> enterEditMode();
    // Shows or hides the shelf layer and stores the choice; asks first when unsaved layout
    // edits would be dropped.
    QCoro::Task<> toggleShelfLayer();
    // "登记设备事件" for the selected machine, saved when the dialog returns a record.
    QCoro::Task<> showStatusEventDialog();
    // "设备事件查询": the event list, preset to the selected machine.
    QCoro::Task<> showStatusEventListDialog();
    // Adds a region (none given) or edits the given one through the region dialog.
    QCoro::Task<> showRegionDialog(std::optional<MachineAreaRegionVo> region);
    // Asks, then removes the selected region.
    QCoro::Task<> deleteSelectedRegion();
    // Ask, disable on the server, then take the shelf off the board or reload it.
    QCoro::Task<> disableSelectedShelf();
    QCoro::Task<> disableSelectedShelfGroup();
    // Adds (none given) or edits a shelf through the master-data shelf dialog, then reloads the
    // board keeping unsaved layout edits.
    QCoro::Task<> showShelfDialog(std::optional<ShelfVo> shelf);
    // Adds (none given) or edits a shelf layout group through its dialog, then reloads the
    // board keeping unsaved layout edits.
    QCoro::Task<> showShelfLayoutGroupDialog(std::optional<ShelfLayoutGroupVo> group);
    QCoro::Task<> toggleImmersiveMode();
    void syncFactoryStatusSseWithNavigation();

    // ---- Shelf tag lots ----
    // "库位详情" of a shelf of the board; nothing for an unknown shelf.
    QCoro::Task<> showShelfDetailById(QString shelfId);
    // The tag keys the global query lights; none while editing or without a query.
    QSet<QString> currentMatchedTagIds() const;
    // Closes the shelf detail around `context`, then runs the action with copies of the tags
    // two frames later, only while the page still shows the same factory.
    QCoro::Task<> closeShelfDetailAndRun(QWidget* context,
                                         std::function<void(const std::vector<BizTagVo>&)> action,
                                         std::vector<BizTagVo> tags);
    QCoro::Task<> resetShelfLotTags(std::vector<BizTagVo> tags);
    QCoro::Task<> chooseAndChangeTagQuantity(std::vector<BizTagVo> tags);
    QCoro::Task<> showChangeTagQuantityDialog(BizTagVo tag);
    QCoro::Task<> showChangeShelfDialog(std::vector<BizTagVo> tags);
    // True exactly for a successful reply while the page (and its source) live.
    QCoro::Task<bool> moveShelfTagsById(QStringList shelfIds, std::vector<BizTagVo> tags, QStringList tagIds);
    QCoro::Task<bool> moveShelfTags(std::vector<BizTagVo> tags, QString shelfId);
    QCoro::Task<> openShelfLotDispatchTask(std::vector<BizTagVo> tags);
    QCoro::Task<> openShelfLotStockOut(std::vector<BizTagVo> tags);
    // One counted refresh pause per drag; the canvas shows where the tags can go.
    void handleShelfTagDragChanged(const std::optional<MachineStatusShelfTagDragPayload>& payload);
    QCoro::Task<> handleShelfTagDropped(MachineStatusShelfTagDragPayload payload, QString shelfId);
    QCoro::Task<> confirmAndMoveShelfTags(MachineStatusShelfTagDragPayload payload, QString shelfId);
    // ---- Task strips and assignment ----
    DesktopMachineTaskStrip* unassignedTaskStrip() const { return _taskStrip; }
    DesktopMachineTaskStrip* reassigningTaskStrip() const { return _pendingStrip; }
    const std::optional<MachineStatusTaskDragPayload>& taskDragPayload() const { return _taskDragPayload; }
    const MachineStatusReassignmentQueue& pendingReassignments() const { return _pendingReassignments; }
    // One counted refresh pause per task drag; the blocks show which machines take the task.
    void handleTaskDragChanged(const std::optional<MachineStatusTaskDragPayload>& payload);
    bool canAcceptTaskOnMachine(const MachineStatusTaskDragPayload& payload, const MachineVo& machine) const;
    // The drop on a machine block: ends the drag, asks, writes and tells the success.
    QCoro::Task<> dropTaskOnMachine(MachineStatusTaskDragPayload payload, MachineVo machine);
    QCoro::Task<bool> confirmTaskDrop(MachineStatusTaskDragPayload payload, MachineVo machine);
    QCoro::Task<std::optional<CommonMessage>> handleTaskDropped(MachineStatusTaskDragPayload payload,
                                                                QString machineId);
    // Takes a task process off a machine into "待改派" and shows the strips.
    void queueTaskReassignment(const MachineVo& machine, const MachineStatusAssignableProcess& process);
    void clearPendingReassignments();
    // The hover detail of a machine block, shown 150 ms after the pointer rests on it, outside
    // layout editing and task drags; none while hidden.
    QWidget* machineDetail() const { return _machineDetail; }
    void handleMachineHover(const std::optional<QString>& machineId, const QRectF& widgetRect);
    void hideMachineDetail();

    // While reconciling: rechecks each distinct node and batch of the tags, one after another.
    QCoro::Task<> recheckReconciliationGroupsForTags(std::vector<BizTagVo> tags);

    // ---- Tag reconciliation ----
    QCoro::Task<> showStartTagReconciliationDialog();
    // Asks first while groups remain unresolved, then leaves the mode.
    QCoro::Task<> confirmExitTagReconciliation();
    QCoro::Task<> bindReconciliationTags(TagReconciliationGroup group);
    QCoro::Task<> adjustReconciliationNode(TagReconciliationGroup group);
    QCoro::Task<> openReconciliationNodeGraph(TagReconciliationGroup group);
    DesktopTagReconciliationTaskStatus* reconciliationStatus() const { return _reconciliationStatus; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool hasBoardRead() const;
    bool hasTaskRead() const;
    bool hasLayoutWrite() const;
    bool hasEventRead() const;
    bool hasEventWrite() const;
    bool canUseTagReconciliation() const;
    bool immersive() const;
    bool readShelfLayerPreference() const;
    // Names from the local dictionaries; empty when unknown.
    QString localItemName(const QString& id) const;
    QString localUnitName(const QString& id) const;

    void buildFrame();
    void rebuild();
    void wireToolbar();
    void buildReconciliationTray(QGridLayout* grid);
    void handleUserDetailsChanged();
    void syncFactoryAreas();
    QCoro::Task<> setImmersiveMode(bool enabled);
    QCoro::Task<bool> confirmDiscardLayoutChanges(QString label);
    QSizeF canvasViewportSize() const;
    void syncUnassignedShelfTagStrip();
    void syncTaskStrips();
    void showUnassignedTasks();
    void showMachineDetail(const QString& machineId, const QRectF& widgetRect);
    void scheduleMachineDetailHide();
    ShelfTagLotMenuActions shelfLotActions(
        std::function<void(std::function<void(const std::vector<BizTagVo>&)>, const std::vector<BizTagVo>&)>
            wrap);
    QCoro::Task<std::optional<ShelfTagLotResolvedAction>> resolveShelfLotActionWithFeedback(
        std::vector<BizTagVo> tags, QString kind);
    QCoro::Task<> openShelfLotForm(std::vector<BizTagVo> tags, bool stockOut);
    const BizTagDao& tagDao();
    QCoro::Task<std::shared_ptr<StockVo>> loadReconciliationStock(TagReconciliationGroup group);
    QCoro::Task<std::shared_ptr<StockVo>> loadReconciliationStockWithFeedback(TagReconciliationGroup group,
                                                                              QString text);

    MachineStatusPageEnvironment _env;
    std::unique_ptr<MachineStatusController> _controller;
    MachineFloorPlanViewController* _view = nullptr;
    std::shared_ptr<DesktopMachineBlock> _block;

    QStackedLayout* _stack = nullptr;
    QWidget* _noRight = nullptr;
    QWidget* _frame = nullptr;
    DesktopMachineAreaPane* _areaPane = nullptr;
    DesktopMachineBoardToolbar* _toolbar = nullptr;
    QWidget* _canvasBox = nullptr;
    MachineFloorPlanCanvas* _canvas = nullptr;
    QLabel* _canvasNotice = nullptr;
    DesktopTagReconciliationTray* _tray = nullptr;
    QWidget* _auxiliaryHost = nullptr;
    DesktopTagReconciliationTaskStatus* _reconciliationStatus = nullptr;
    DesktopUnassignedShelfTagStrip* _tagStrip = nullptr;
    SharedList<BizTagVo> _tagStripTags;
    QWidget* _taskStripRow = nullptr;
    DesktopMachineTaskStrip* _taskStrip = nullptr;
    DesktopMachineTaskStrip* _pendingStrip = nullptr;
    SharedList<TaskVo> _taskStripTasks;
    qint64 _pendingVersion = 0;
    qint64 _taskStripPendingVersion = -1;
    std::optional<MachineStatusTaskDragPayload> _taskDragPayload;
    std::optional<QString> _taskDropHoverMachineId;
    MachineStatusReassignmentQueue _pendingReassignments;
    QPointer<QWidget> _machineDetail;
    std::optional<QString> _machineDetailId;
    QRectF _machineDetailRect;
    std::unique_ptr<AppTimer> _machineDetailTimer;
    std::optional<MachineStatusShelfTagDragPayload> _shelfTagDragPayload;
    ShelfTagDragPauseTracker _shelfTagDragPause;
    std::shared_ptr<BizTagDao> _tagDao;
    QWidget* _loadingLayer = nullptr;
    QWidget* _foregroundOverlay = nullptr;
    QLabel* _foregroundText = nullptr;

    qint64 _requestGeneration = 0;
    bool _factoryStatusSseActive = true;
    bool _foregroundActionLoading = false;
    QString _foregroundActionMessage;
    bool _fitted = false;
    QString _fittedAreaId;
};
