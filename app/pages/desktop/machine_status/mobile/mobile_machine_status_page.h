#pragma once

#include "pages/desktop/machine_status/machine_status_page.h"
#include "pages/desktop/machine_status/mobile/mobile_change_shelf_sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BizTagDao;
class BizTagVo;
class MachineFloorPlanCanvas;
class MachineFloorPlanViewController;
class MachineStatusController;
class ModalBottomSheetRoute;
class QComboBox;
class QLabel;
struct ShelfTagLotResolvedAction;

// The phone and tablet twin of the machine status page: the same board through its own
// controller and floor plan. A tapped shelf opens its detail as a bottom sheet; the lot
// actions of that sheet run with bottom sheets and full-screen pages.
class MobileMachineStatusPage : public QWidget {
    Q_OBJECT

public:
    explicit MobileMachineStatusPage(MachineStatusPageEnvironment environment, QWidget* parent = nullptr);
    ~MobileMachineStatusPage() override;

    MachineStatusController* controller() const { return _controller.get(); }
    MachineFloorPlanCanvas* canvas() const { return _canvas; }
    bool busy() const { return _busy; }
    const QString& busyText() const { return _busyText; }

    // The shelf's detail sheet, also for a shelf the board does not hold.
    ModalBottomSheetRoute* showShelfDetailById(const QString& shelfId);
    QSet<QString> currentMatchedTagIds() const;
    // Closes the sheet around `sheetContext`, then runs the action a frame later while the
    // page lives.
    QCoro::Task<> closeShelfDetailAndRun(QWidget* sheetContext,
                                         std::function<void(const std::vector<BizTagVo>&)> action,
                                         std::vector<BizTagVo> tags);
    QCoro::Task<> resetShelfLotTags(std::vector<BizTagVo> tags);
    QCoro::Task<> showChangeShelfSheet(std::vector<BizTagVo> tags);
    // True exactly for a successful reply while the page lives.
    QCoro::Task<bool> moveShelfTagsById(QStringList shelfIds, QStringList tagIds);
    QCoro::Task<bool> moveShelfTags(std::vector<BizTagVo> tags, QString shelfId);
    // A bottom sheet under a counted refresh pause, ended when it closes; its result, none
    // when dismissed.
    QCoro::Task<std::optional<MobileChangeShelfResult>> showBlockedBottomSheet(
        std::function<QWidget*()> builder, double perheight);
    // None at once while another action resolves.
    QCoro::Task<std::optional<ShelfTagLotResolvedAction>> resolveShelfLotActionWithFeedback(
        std::vector<BizTagVo> tags, QString actionCode);
    QCoro::Task<> openShelfLotDispatchTask(std::vector<BizTagVo> tags);
    QCoro::Task<> openShelfLotStockOut(std::vector<BizTagVo> tags);

protected:
    bool event(QEvent* event) override;

private:
    void rebuild();
    void setBusy(bool busy, QString text);
    QCoro::Task<> openShelfLotPage(std::vector<BizTagVo> tags, bool stockOut);
    QString localItemName(const QString& id) const;
    std::shared_ptr<BizTagDao> tagDao();

    MachineStatusPageEnvironment _env;
    std::unique_ptr<MachineStatusController> _controller;
    MachineFloorPlanViewController* _view = nullptr;
    QComboBox* _areaBox = nullptr;
    MachineFloorPlanCanvas* _canvas = nullptr;
    QLabel* _notice = nullptr;
    QWidget* _busyOverlay = nullptr;
    QLabel* _busyLabel = nullptr;
    std::shared_ptr<BizTagDao> _tagDao;
    bool _busy = false;
    QString _busyText;
    bool _fitted = false;
};
