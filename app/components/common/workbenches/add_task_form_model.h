#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class BizTagBinderController;
class BizTagCardScanBLoC;
class BizTagCardScanRegistration;
class BizTagVo;
class CommonMessage;
class LocalUnitBloc;
class NodeOperationReceipt;
class StandardBatchVo;
class StockAllocationVo;
class StockVo;
class TaskVo;
class QVariant;
struct BizTagAllocationScanResult;
struct BizTagBinderOptions;

// What a task dispatch is opened with; fixed for the life of the form.
struct AddTaskFormInputs {
    std::shared_ptr<StockVo> stockVo;
    // None: the form builds the materials from the node's relations and loads them.
    std::optional<std::vector<std::shared_ptr<StockVo>>> children;
    std::optional<QString> itemId;
    std::optional<QString> batchId;
    std::vector<BizTagVo> tagList;
    // A notice shown above the fields.
    std::optional<QString> callout;
    std::function<void(const NodeOperationReceipt&)> onReceipt;
    std::optional<bool> outwarehsEnabled;
    std::optional<Decimal> initialNumber;
    // Runs just before the request; a text refuses the save.
    std::function<QCoro::Task<std::optional<QString>>()> beforeSave;
    std::optional<bool> taskTagBindEnabled;
    bool splitEnabled = false;
};
Q_DECLARE_METATYPE(AddTaskFormInputs)

// The inputs a screen value stands for: the inputs themselves, the tag action dialog's request
// or the machine status board's lot request; none for any other value.
std::optional<AddTaskFormInputs> addTaskFormInputsOf(const QVariant& extra);

// How a save ended.
enum class AddTaskSaveOutcome { invalid, refused, cancelled, failed, ignored, saved };

// The task dispatch form without widgets: the new task, the material rows with their tag
// controllers, the two switches, the scan registration and the save, shared by the desktop
// dialog and the mobile page.
class AddTaskFormModel : public QObject {
    Q_OBJECT
public:
    // `alive` tells whether the form is still shown (and its dialog alive). The mobile page's
    // rows start with the default weight unit.
    AddTaskFormModel(AddTaskFormInputs inputs, AppClock& clock, QObject* context, std::function<bool()> alive,
                     bool mobile = false);
    ~AddTaskFormModel() override;

    // Starts the materials load when the form was opened without them.
    void start();
    // Registers the form's card consumer (priority 110) while task tag binding is off.
    void listenForCards(BizTagCardScanBLoC* hub, const QString& label, std::function<bool()> eligible = {});
    bool scanRegistered() const;

    const AddTaskFormInputs& inputs() const { return _in; }
    const StockVo& node() const { return *_in.stockVo; }
    QString nodeType() const;
    bool purchase() const;
    bool outsource() const;
    bool external() const { return purchase() || outsource(); }
    TaskVo& task() const { return *_task; }
    const LocalUnitBloc& units() const { return _units; }
    const QString& allocType() const { return _allocType; }
    QStringList itemChoices() const { return _itemChoices; }
    // "剩余待派单量：…" or empty.
    QString remainingHint() const { return _remainingHint; }
    bool purchasePriceW() const { return _purchasePriceW; }
    bool outsourcePriceW() const { return _outsourcePriceW; }
    QString notice() const { return _notice; }
    bool saving() const { return _saving; }
    // The fields found empty by the last validation ("belongItemId", "number", …).
    QStringList fieldErrors() const { return _fieldErrors; }

    // Process groups: distinct, ascending; the group numbers in the node's order.
    QList<qint64> groupChoices() const;
    QList<qint64> processGroups() const;
    static QString groupLabel(qint64 groupNo);
    void chooseGroup(qint64 groupNo);

    // Material section.
    const std::vector<std::shared_ptr<StockVo>>& children() const { return _children; }
    const std::vector<std::shared_ptr<StockAllocationVo>>& rows() const { return _rows; }
    BizTagBinderController* controller(int row) const;
    BizTagBinderController* taskController() const { return _taskController.get(); }
    std::optional<int> selectedRow() const { return _selectedRow; }
    std::optional<int> anchorRow() const { return _anchorRow; }
    bool outwarehsEnabled() const { return _outwarehsEnabled; }
    bool taskTagBindEnabled() const { return _taskTagBindEnabled; }
    bool openedFromTag() const { return !_initialTags.empty(); }
    bool supplementTagFlow() const { return openedFromTag() && !_outwarehsEnabled; }
    // "组成数" as a base amount, "已领数" in base units, the batch candidates of a row.
    std::optional<Decimal> composition(int row) const;
    Decimal issued(int row) const;
    std::vector<std::shared_ptr<StandardBatchVo>> batchCandidates(int row) const;
    QString batchPickerKey(int row) const;
    // The accepted status types of a row's source tags.
    QStringList acceptedTagStatuses() const;

    // What the row's compact binder and the task's binder are given.
    BizTagBinderOptions rowBinderOptions(int row);
    BizTagBinderOptions taskBinderOptions();

    // Edits; each emits `changed` when the layout must redraw.
    void numberChanged(const std::optional<Decimal>& number, const std::optional<QString>& unitId);
    void priceChanged(const std::optional<Decimal>& price, const std::optional<QString>& unitId,
                      const std::optional<QString>& traderId);
    void setOutwarehsEnabled(bool on);
    void setTaskTagBindEnabled(bool on);
    void rowQuantityChanged(int row, const std::optional<Decimal>& number, const std::optional<QString>& unitId);
    void rowWeightChanged(int row, const std::optional<Decimal>& weight, const std::optional<QString>& unitId);
    void rowSingleWeightChanged(int row, const std::optional<Decimal>& weight, const std::optional<QString>& unitId);
    // `defaultWeightUnit`: the mobile form gives missing weight units the default one first.
    void calculateNumberByWeight(int row, bool defaultWeightUnit = false);
    void rowBatchChosen(int row, const std::optional<QString>& batchId);
    void rowTagsChanged(int row, const std::vector<BizTagVo>& tags);
    void taskTagsChanged(const std::vector<BizTagVo>& tags);
    void select(int row);
    QCoro::Task<bool> handleScannedCard(QString cardNo);
    void handleAllocationTagBound(const BizTagAllocationScanResult& result);

    // Save steps, in order (the save runs them all).
    bool validate();
    void applyTagsBeforeSave();
    QString prepareAllocationTagSplits();
    bool hasLaterFifoBatchSelection() const;
    JsonValue requestBody() const;
    std::optional<NodeOperationReceipt> receipt() const;
    // Validate, tags, splits, FIFO (asked through `confirmFifo`), `beforeSave`, request.
    QCoro::Task<AddTaskSaveOutcome> save(std::function<QCoro::Task<bool>()> confirmFifo);
    static QString savePath() { return QStringLiteral("biz/benches/w/insert_task_confirm.do"); }
    static QString lostReplyNotice();

Q_SIGNALS:
    void changed();
    void rowsRebuilt();
    // Only the rows' quantities moved (the target number was typed): no full redraw.
    void quantitiesChanged();

private:
    void initTaskSchedule();
    void initAllocationList();
    QCoro::Task<> initNodeChildren();
    void changeNumber();
    void proposeBatches();
    void resetTagControllers();
    void resetTaskTagController();
    void disposeRowControllers();
    void clearAllocationTagBindings();
    void applyInitialTagsToAllocations();
    void tryBackfillTaskNumberFromTaggedAllocation(std::optional<int> row = std::nullopt);
    void applyReadableTagsToAllocation(int row);
    bool hasTagUnitMismatch(int row) const;
    void syncScanRegistration();
    void remember() const;
    void copyTaskToRows() const;
    StockAllocationVo* row(int index) const;
    std::optional<QString> unitOrNode() const;

    AddTaskFormInputs _in;
    AppClock& _clock;
    QObject* _context;
    const LocalUnitBloc& _units;
    std::function<bool()> _alive;
    bool _mobile = false;
    std::unique_ptr<TaskVo> _task;
    std::vector<std::shared_ptr<BizTagVo>> _initialTags;
    QStringList _itemChoices;
    QString _remainingHint;
    QString _allocType;
    bool _purchasePriceW = false;
    bool _outsourcePriceW = false;
    bool _outwarehsEnabled = true;
    bool _taskTagBindEnabled = false;
    QString _notice;
    bool _saving = false;
    QStringList _fieldErrors;
    std::vector<std::shared_ptr<StockVo>> _children;
    std::vector<std::shared_ptr<StockAllocationVo>> _rows;
    std::vector<std::unique_ptr<BizTagBinderController>> _controllers;
    std::unique_ptr<BizTagBinderController> _taskController;
    std::vector<std::unique_ptr<BizTagBinderController>> _retired;
    std::optional<int> _selectedRow;
    std::optional<int> _anchorRow;
    BizTagCardScanBLoC* _hub = nullptr;
    QString _scanLabel;
    std::function<bool()> _scanEligible;
    std::unique_ptr<BizTagCardScanRegistration> _registration;
};
