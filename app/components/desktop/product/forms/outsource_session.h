#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"
#include "state/value_notifier.h"
#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BizTagBinderController;
struct BizTagBinderOptions;
class LocalUnitBloc;
class MatBatchDao;
class MatBatchVo;
class NodeOperationReceipt;
class StandardBatchVo;
class StockAllocationVo;
class StockVo;
class TaskVo;

// What an outsourcing receipt is opened with; fixed for the life of the form.
struct OutsourceFormInputs {
    std::shared_ptr<StockVo> node;
    std::optional<QString> belongItemId;
    std::optional<QString> focusBatchId;
    std::optional<QStringList> physicalBatchRouteNodeIds;
    // None: the form loads the node's materials.
    std::optional<std::vector<std::shared_ptr<StockVo>>> children;
    // A fixed task: no task picker and no return switch.
    std::shared_ptr<TaskVo> task;
    std::optional<QString> materialSourceType;
    BizTagList presetTags;
    std::function<void(const NodeOperationReceipt&)> onOperationReceipt;
    bool splitEnabled = false;
};

// The outsourcing receipt's ("RW") and return's ("CWT") working record and its steps, shared
// by the desktop dialog and the mobile page. Owns no widget.
class OutsourceSession : public QObject {
    Q_OBJECT
public:
    // `context` finds the app's blocs; `alive` tells whether late answers may still be taken.
    OutsourceSession(OutsourceFormInputs inputs, const QString& today, QObject* context,
                     std::function<bool()> alive);
    ~OutsourceSession() override;

    // Starts the materials load when the form was opened without them.
    void start();

    const OutsourceFormInputs& inputs() const { return _in; }
    const StockVo& node() const { return *_in.node; }
    const QString& nodeId() const { return _nodeId; }
    const std::shared_ptr<StockAllocationVo>& record() const { return _record; }
    const LocalUnitBloc& units() const { return _units; }
    const QString& allocType() const { return _allocType; }
    bool isReturn() const;
    bool hasOutsourcePriceW() const { return _hasOutsourcePriceW; }
    const std::optional<Decimal>& singleWeight() const { return _singleWeight; }
    const std::optional<QString>& singleWeightUnit() const { return _singleWeightUnit; }
    void setSingleWeight(const std::optional<Decimal>& weight, const std::optional<QString>& unitId);
    const std::vector<std::shared_ptr<StockVo>>& children() const { return _children; }
    const std::vector<std::shared_ptr<StandardBatchVo>>& linkableBatches() const { return _linkableBatches; }
    const std::shared_ptr<MatBatchVo>& linkedBatch() const { return _linkedBatch; }
    const std::shared_ptr<MatBatchDao>& batchDao() const { return _batchDao; }
    int taskCount() const { return _taskCount; }
    void setTaskCount(int count) { _taskCount = count; }
    BizTagBinderController* tagController() const { return _tagController.get(); }
    ValueNotifier<int>& materialRevision() { return _materialRevision; }
    bool unitTypeIsW() const;

    // The worker's edits; each announces `changed` when the layout must redraw.
    void setReturnMode(bool on);
    void taskChosen(const std::shared_ptr<TaskVo>& task);
    void quantityChanged(const std::optional<Decimal>& quantity, const std::optional<QString>& unitId);
    void stockTypeChosen(qint64 stockType);
    void partnerChosen(const std::optional<QString>& partnerId);
    void shelfChosen(const std::optional<QString>& shelfId);
    void calculateNumberByWeight();
    // A material row's consumption typed as the positive amount in its unit.
    void rowConsumeChanged(int row, const std::optional<Decimal>& amount, const std::optional<QString>& unitId);
    void rowBatchChosen(int row, const std::optional<QString>& batchId);
    void materialBatchPicked(int row, std::shared_ptr<StandardBatchVo> batch);
    void materialsReloaded(const std::vector<std::shared_ptr<StockVo>>& reloaded);
    void linkBatch(std::shared_ptr<MatBatchVo> batch, std::optional<QString> expandByBatchId,
                   std::optional<QString> memo, std::optional<QString> suffix);
    void routeBatchChosen(const std::shared_ptr<MatBatchVo>& batch);
    void readyBatchChosen(const std::optional<QString>& batchId);
    void bumpMaterialRevision();
    // The binder's callbacks.
    void tagsChanged(const BizTagList& tags);
    void tagAppended(const BizTagList& tags);
    // The materials' consumption for the record's count.
    void changeNumber();

    BizTagBinderOptions binderOptions();
    BizTagList recordTags() const;

    // Saving.
    bool mustAskWithoutTask() const;
    // The tag split for the record; false (with a warning) when incomplete.
    bool prepareTagSplit();
    void prepareForSave();
    // The record's JSON; a return negates the count and every material row.
    JsonValue requestBody() const;
    // "biz/allocation/w/insert.do?batchLinker=": true only for a receipt of stock type 0.
    QString savePath() const;
    void handReceipt();

Q_SIGNALS:
    void changed();
    void childrenArrived();

private:
    void takeOverTask(const TaskVo* task);
    void applyTaskContext();
    void buildMaterialRows();
    void recomputeLinkableBatches();
    QCoro::Task<> loadChildren();

    OutsourceFormInputs _in;
    QObject* _context;
    const LocalUnitBloc& _units;
    std::function<bool()> _alive;
    QString _nodeId;
    QString _allocType;
    std::shared_ptr<StockAllocationVo> _record;
    bool _hasOutsourcePriceW = false;
    std::optional<Decimal> _singleWeight;
    std::optional<QString> _singleWeightUnit;
    std::vector<std::shared_ptr<StockVo>> _children;
    std::vector<std::shared_ptr<StandardBatchVo>> _materialBatchList;
    std::vector<std::shared_ptr<StandardBatchVo>> _linkableBatches;
    std::shared_ptr<MatBatchVo> _linkedBatch;
    BizTagRef _primaryTag;
    int _taskCount = 0;
    std::unique_ptr<BizTagBinderController> _tagController;
    ValueNotifier<int> _materialRevision{0};
    std::shared_ptr<MatBatchDao> _batchDao;
};
