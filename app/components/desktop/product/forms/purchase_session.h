#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"
#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct BizTagBinderOptions;
class LocalUnitBloc;
class NodeOperationReceipt;
class StockAllocationVo;
class StockVo;
class TaskVo;

// What a purchase receipt or return is opened with; fixed for the life of the form.
struct PurchaseFormInputs {
    std::optional<QString> belongItemId;
    // "RG" (receipt) or "CGT" (return): the type the form starts with.
    QString allocType = QStringLiteral("RG");
    std::shared_ptr<StockVo> node;
    std::optional<QStringList> physicalBatchRouteNodeIds;
    // A fixed task: no task picker and no return switch.
    std::shared_ptr<TaskVo> task;
    BizTagList presetTags;
    std::function<void(const NodeOperationReceipt&)> onOperationReceipt;
};

// The purchase receipt's working record and its steps, shared by the desktop dialog and the
// mobile page: they draw it and hand it the worker's edits. Owns no widget.
class PurchaseSession : public QObject {
    Q_OBJECT
public:
    // `context` finds the app's blocs.
    PurchaseSession(PurchaseFormInputs inputs, const QString& today, QObject* context);
    ~PurchaseSession() override;

    static constexpr const char16_t* receiptType = u"RG";
    static constexpr const char16_t* returnType = u"CGT";

    const PurchaseFormInputs& inputs() const { return _in; }
    const StockVo& node() const { return *_in.node; }
    const std::shared_ptr<StockAllocationVo>& record() const { return _record; }
    const LocalUnitBloc& units() const { return _units; }
    const QString& allocType() const { return _allocType; }
    bool isReturn() const;
    bool hasPurchasePriceW() const { return _hasPurchasePriceW; }
    const BizTagRef& primaryTag() const { return _primaryTag; }
    int taskCount() const { return _taskCount; }
    void setTaskCount(int count) { _taskCount = count; }
    // The record's unit is a weight unit: no weight row.
    bool unitTypeIsW() const;

    // The single weight counts are derived with; the node's until the mobile page changes it.
    const std::optional<Decimal>& singleWeight() const { return _singleWeight; }
    const std::optional<QString>& singleWeightUnit() const { return _singleWeightUnit; }
    void setSingleWeight(const std::optional<Decimal>& weight, const std::optional<QString>& unitId);

    // The worker's edits. The mobile switch also clears the batch each time.
    void setReturnMode(bool on, bool clearBatch = false);
    // The mobile "退回来源": another stock type clears the chosen batch.
    void returnSourceChosen(qint64 stockType);
    void taskChosen(const std::shared_ptr<TaskVo>& task);
    void quantityChanged(const std::optional<Decimal>& quantity, const std::optional<QString>& unitId);
    void shelfChosen(const std::optional<QString>& shelfId);
    void stockTypeChosen(qint64 stockType);
    // Count from the weight and the node's single weight; whether the count changed.
    bool calculateNumberByWeight();
    // The binder's callbacks; whether the form must redraw.
    bool tagsChanged(const BizTagList& tags);
    bool tagAppended(const BizTagList& tags);

    // The tag panel's options for the record as it stands; printing is the layout's own.
    BizTagBinderOptions binderOptions();
    BizTagList recordTags() const;

    // Whether the save must first ask to go on without a task.
    bool mustAskWithoutTask() const;
    // The type in force set on the record and the task context written onto the tags.
    void prepareForSave();
    // The request: the record's JSON; a return sends its count negated, its weight as is.
    JsonValue requestBody() const;
    static QString savePath() { return QStringLiteral("biz/allocation/w/insert.do"); }
    // Hands the receipt of a stored receipt to the opener (nothing for a return).
    void handReceipt();

Q_SIGNALS:
    void changed();

private:
    void takeOverTask(const TaskVo* task);
    void applyTaskContext();

    PurchaseFormInputs _in;
    const LocalUnitBloc& _units;
    QString _allocType;
    std::shared_ptr<StockAllocationVo> _record;
    bool _hasPurchasePriceW = false;
    BizTagRef _primaryTag;
    int _taskCount = 0;
    std::optional<Decimal> _singleWeight;
    std::optional<QString> _singleWeightUnit;
};
