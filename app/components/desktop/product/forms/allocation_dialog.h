#pragma once

#include "components/desktop/product/forms/stock_correction_logic.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AsyncCommonDialogButton;
class BaseProcessVo;
class InputUnitNumber2;
class LocalUnitBloc;
class NodeFormField;
class NodeOperationReceipt;
class QVBoxLayout;
class StockVo;
class VMComboBox;

// What a pair movement is opened with.
struct PairMovementInputs {
    std::optional<QString> itemId;
    std::optional<QString> preferredBatchId;
    std::shared_ptr<StockVo> source;
    std::shared_ptr<StockVo> target;
    std::function<void(const NodeOperationReceipt&)> onCompleted;
};

// Two columns, the source ("来源") and the target ("目标"), whose records move stock in one
// request. The transfer and the defect return share it.
class PairMovementDialog : public QWidget {
    Q_OBJECT
public:
    ~PairMovementDialog() override;

    const stock_correction::PairRecords& records() const { return _records; }
    InputUnitNumber2* sourceNumber() const { return _sourceNumber; }
    InputUnitNumber2* targetNumber() const { return _targetNumber; }
    QWidget* batchPicker() const { return _batch; }
    AsyncCommonDialogButton* footer() const { return _footer; }
    // The source's quantity as typed (positive), as the input reports it.
    void sourceQuantityChanged(const std::optional<Decimal>& quantity, const std::optional<QString>& unitId);
    void targetQuantityChanged(const std::optional<Decimal>& quantity, const std::optional<QString>& unitId);
    void sourceStockTypeChanged(qint64 stockType);
    void targetStockTypeChanged(qint64 stockType);
    QCoro::Task<bool> save();

protected:
    enum class Kind { transfer, badReturn };
    PairMovementDialog(Kind kind, PairMovementInputs inputs, QWidget* parent);

    virtual bool validateExtra() { return true; }
    virtual void beforeSave() {}
    // The target rows between the quantity and the shelf.
    virtual void addTargetExtras(QVBoxLayout*) {}

    // Lays the form out; the subclass calls it once its own state is set.
    void build();

    Kind _kind;
    PairMovementInputs _in;
    const LocalUnitBloc& _units;
    stock_correction::PairRecords _records;

private:
    void rebuildBatch();
    void changeNumber();

    InputUnitNumber2* _sourceNumber = nullptr;
    InputUnitNumber2* _targetNumber = nullptr;
    QWidget* _batchHost = nullptr;
    QWidget* _batch = nullptr;
    AsyncCommonDialogButton* _footer = nullptr;
};

// "调拨转移": "CD" out of the source, "RD" into the target.
class AllocationDialog : public PairMovementDialog {
    Q_OBJECT
public:
    explicit AllocationDialog(PairMovementInputs inputs, QWidget* parent = nullptr);
};

// "质量回退": defective stock back to an earlier node, with the processing record of the
// responsible employee.
class BadReturnDialog : public PairMovementDialog {
    Q_OBJECT
public:
    explicit BadReturnDialog(PairMovementInputs inputs, QWidget* parent = nullptr);

    const std::shared_ptr<BaseProcessVo>& pickedStep() const { return _step; }
    const QString& wageHint() const { return _wageHint; }
    VMComboBox* stepBox() const { return _stepBox; }
    QWidget* wageInput() const { return _wage; }
    NodeFormField* employeField() const { return _employe; }
    void stepPicked(std::shared_ptr<BaseProcessVo> step);
    void wageTyped(const std::optional<Decimal>& wage) { _wageTyped = wage; }

protected:
    bool validateExtra() override;
    void beforeSave() override;
    void addTargetExtras(QVBoxLayout* column) override;

private:
    void refreshWage();

    std::shared_ptr<BaseProcessVo> _step;
    std::optional<Decimal> _wageTyped;
    QString _wageHint;
    NodeFormField* _employe = nullptr;
    VMComboBox* _stepBox = nullptr;
    QWidget* _wageRow = nullptr;
    QWidget* _wageHost = nullptr;
    QWidget* _wage = nullptr;
};
