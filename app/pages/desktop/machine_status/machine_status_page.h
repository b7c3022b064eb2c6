#pragma once

#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/data_table/conditions/condition_builder.h"
#include "model/basic/local/factory_area_vo.h"
#include "model/basic/local/machine_type_vo.h"
#include "model/machine_status/machine_area_region_vo.h"
#include "model/sys/basic_local_vo.h"
#include "utils/linked_hash_map.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AppClock;
class BlocProvider;
class DesktopMachineAreaPane;
class DesktopMachineBlock;
class DesktopMachineBoardToolbar;
class DesktopTagReconciliationTray;
class FactoryStatusSseSource;
class ImmersiveModeBLoC;
class MachineFloorPlanCanvas;
class MachineFloorPlanViewController;
class MachineStatusController;
class MachineStatusDao;
class QGridLayout;
class QLabel;
class QStackedLayout;
class RoutePageRegistry;
struct MachineStatusGlobalQueryMatch;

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
    QCoro::Task<> toggleImmersiveMode();
    void syncFactoryStatusSseWithNavigation();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool hasBoardRead() const;
    bool hasTaskRead() const;
    bool hasLayoutWrite() const;
    bool hasEventRead() const;
    bool hasEventWrite() const;
    bool canUseTagReconciliation() const;
    bool immersive() const;
    bool readShelfLayerPreference() const;

    void buildFrame();
    void rebuild();
    void wireToolbar();
    void buildReconciliationTray(QGridLayout* grid);
    void handleUserDetailsChanged();
    void syncFactoryAreas();
    QCoro::Task<> setImmersiveMode(bool enabled);
    QCoro::Task<bool> confirmDiscardLayoutChanges(QString label);
    QSizeF canvasViewportSize() const;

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
