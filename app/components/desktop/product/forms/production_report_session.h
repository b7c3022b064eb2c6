#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"
#include "components/desktop/product/forms/production_report_logic.h"
#include "state/value_notifier.h"
#include "utils/decimal.h"

#include <QCoroTask>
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
struct BizTagBinderOptions;
class LocalUnitBloc;
class MatBatchDao;
class MatBatchVo;
class NodeOperationReceipt;
class ProductionReportSourceTags;
class StandardBatchVo;
class StockAllocationVo;
class StockVo;
class TaskVo;

// What a production report is opened with; fixed for the life of the form.
struct ProductionReportInputs {
    std::shared_ptr<StockVo> node;
    std::optional<QString> belongItemId;
    std::optional<QString> focusBatchId;
    std::optional<QStringList> physicalBatchRouteNodeIds;
    // None: the form loads the node's materials.
    std::optional<std::vector<std::shared_ptr<StockVo>>> children;
    // A fixed task: the form shows its line and no picker.
    std::shared_ptr<TaskVo> task;
    std::optional<QString> materialSourceType;
    BizTagList presetTags;
    std::function<void(const NodeOperationReceipt&)> onOperationReceipt;
    bool splitEnabled = false;
};
// The mobile report page opened by name takes its inputs as the screen's extra.
Q_DECLARE_METATYPE(ProductionReportInputs)

// The production report's working record and every step over it, shared by the desktop
// dialog and the mobile page: they draw it and hand it the worker's edits; it announces
// `changed` whenever the layout must redraw. Owns no widget.
class ProductionReportSession : public QObject {
    Q_OBJECT
public:
    // `context` finds the app's blocs; `alive` tells whether late answers may still be taken.
    ProductionReportSession(ProductionReportInputs inputs, AppClock& clock, QObject* context,
                            std::function<bool()> alive);
    ~ProductionReportSession() override;

    // Starts the materials load when the form was opened without them.
    void start();

    const ProductionReportInputs& inputs() const { return _in; }
    const StockVo& node() const { return *_in.node; }
    const std::shared_ptr<StockAllocationVo>& record() const { return _record; }
    const LocalUnitBloc& units() const { return _units; }
    const QString& allocType() const { return _allocType; }
    const QString& nodeId() const { return _nodeId; }
    const QString& title() const { return _title; }
    bool allowPredecessorStock() const { return _allowPredecessorStock; }
    bool hasProductPriceW() const { return _hasProductPriceW; }
    const std::vector<std::shared_ptr<StockVo>>& children() const { return _children; }
    bool childrenLoaded() const { return _childrenLoaded; }
    const std::vector<std::shared_ptr<StandardBatchVo>>& linkableBatches() const { return _linkableBatches; }
    const std::shared_ptr<MatBatchDao>& batchDao() const { return _batchDao; }
    int taskCount() const { return _taskCount; }
    void setTaskCount(int count) { _taskCount = count; }
    const ProductionReportTaskContent& taskContent() const { return _taskContent; }
    BizTagBinderController* tagController() const { return _tagController.get(); }
    ValueNotifier<int>& materialRevision() { return _materialRevision; }
    const std::optional<Decimal>& singleWeight() const { return _singleWeight; }
    const std::optional<QString>& singleWeightUnit() const { return _singleWeightUnit; }
    void setSingleWeight(const std::optional<Decimal>& weight, const std::optional<QString>& unitId);
    const std::shared_ptr<MatBatchVo>& linkedBatch() const { return _linkedBatch; }
    // The linker's answer: the batch (none for a new one) and how a new one is made.
    void linkBatch(std::shared_ptr<MatBatchVo> batch, std::optional<QString> expandByBatchId,
                   std::optional<QString> memo, std::optional<QString> suffix);
    // The tag binder's options for the record as it stands; printing is the layout's own.
    BizTagBinderOptions binderOptions();
    // The record's tags as shared tag records, for the binder.
    BizTagList recordTags() const;

    // The worker's edits. Each announces `changed` when the layout must redraw.
    void quantityChanged(const std::optional<Decimal>& quantity, const std::optional<QString>& unitId);
    void rowQualifiedChanged(int row, const std::optional<Decimal>& value);
    void rowBadChanged(int row, const std::optional<Decimal>& value);
    void groupChosen(qint64 groupNo);
    void taskChosen(std::shared_ptr<TaskVo> task);
    void materialSourceChosen(const QString& value);
    void calculateNumberByWeight();
    void tagsChanged(const BizTagList& tags);
    void tagAppended(const BizTagList& tags);
    // The material action bar reloaded the materials' stock.
    void materialsReloaded(const std::vector<std::shared_ptr<StockVo>>& reloaded);
    // A material row's picker settled on a batch record.
    void materialBatchPicked(int row, std::shared_ptr<StandardBatchVo> batch);
    void bumpMaterialRevision();

    // The whole consumption recomputed (rows back to the report's count first).
    void changeNumber();
    // The consumption alone, leaving the process rows as they stand.
    void recalculateMaterialConsumption();
    void applyTaskContext();
    void rebuildRows();

    // The first reason the record cannot be saved yet, or a null text.
    QString refusal() const;
    // Whether saving must first ask to go on without a task.
    bool mustAskWithoutTask() const;
    // The tag split for the record; false (with a warning) when incomplete.
    bool prepareTagSplit();
    // The report's type set again and the task context written onto the tags.
    void prepareForSave();
    void handReceipt();
    // The types of an employee of the app's employee dictionary; none for one not found.
    static ReportEmployeTypes employeTypesOf(QObject* context);

Q_SIGNALS:
    void changed();
    void childrenArrived();
    void taskContentArrived();


private:
    void takeOverTask(std::shared_ptr<TaskVo> task);
    void buildMaterialRows();
    bool takeReportTarget(const BizTagList& tags);
    void recomputeLinkableBatches();
    ReportEmployeTypes employeTypes() const;

    QCoro::Task<> loadChildren();
    QCoro::Task<> loadTaskContent(qint64 serial, QString taskId);

    ProductionReportInputs _in;
    AppClock& _clock;
    QObject* _context;
    const LocalUnitBloc& _units;
    std::function<bool()> _alive;
    std::shared_ptr<StockAllocationVo> _record;
    QString _allocType;
    QString _nodeId;
    QString _title;
    bool _allowPredecessorStock = true;
    bool _hasProductPriceW = false;
    std::optional<Decimal> _singleWeight;
    std::optional<QString> _singleWeightUnit;
    std::vector<std::shared_ptr<StockVo>> _children;
    bool _childrenLoaded = false;
    std::vector<std::shared_ptr<StandardBatchVo>> _materialBatchList;
    std::vector<std::shared_ptr<StandardBatchVo>> _linkableBatches;
    std::shared_ptr<MatBatchVo> _linkedBatch;
    ValueNotifier<int> _materialRevision{0};
    int _taskCount = 0;
    ProductionReportTaskContent _taskContent;
    std::unique_ptr<BizTagBinderController> _tagController;
    std::unique_ptr<ProductionReportSourceTags> _sourceTags;
    std::shared_ptr<MatBatchDao> _batchDao;
};
