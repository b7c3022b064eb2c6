#pragma once

#include "components/desktop/product/forms/repair_dialogs.h"
#include "model/biz/stock_convert_vo.h"
#include "utils/decimal.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class AppClock;
class BaseProcessVo;
class InputUnitNumber2;
class LocalUnitBloc;
class NodeFormField;
class QPushButton;
class StockAllocationVo;
class TaskVo;
class VMComboBox;

// "返修结果" on mobile: the same record, conversion line, request and receipt as the desktop
// dialog, in one card "返修信息". Pops its page with true once stored.
class RepairUpdateDialogMobile : public QWidget {
    Q_OBJECT
public:
    explicit RepairUpdateDialogMobile(RepairDialogInputs inputs, AppClock* clock = nullptr,
                                      QWidget* parent = nullptr);
    ~RepairUpdateDialogMobile() override;

    const std::shared_ptr<StockAllocationVo>& record() const { return _record; }
    const StockConvertVo& convert() const { return _convert; }
    const std::shared_ptr<BaseProcessVo>& process() const { return _fields->process(); }
    const QString& defaultWage() const { return _fields->defaultWage(); }
    InputUnitNumber2* quantityInput() const { return _quantity; }
    QWidget* wageInput() const { return _wage; }
    QWidget* wageRow() const { return _wageRow; }
    VMComboBox* processBox() const { return _processBox; }
    QWidget* employeField() const { return _employe; }
    NodeFormField* partnerField() const { return _partner; }
    QPushButton* submitButton() const { return _submit; }
    bool submitting() const { return _submitting; }
    // Opened with a task that is no repair task: the page closed at once.
    bool closedAtOnce() const { return _closedAtOnce; }

    void stockTypeChanged(qint64 stockType) { _fields->stockTypeChanged(stockType); }
    void processChosen(std::shared_ptr<BaseProcessVo> process) { _fields->processChosen(std::move(process)); }
    void wageTyped(const std::optional<Decimal>& wage) { _wageTyped = wage; }
    void employeChosen(const std::optional<QString>& id) { _fields->employeChosen(id); }
    // A task picked or cleared (also the given task once the page is shown).
    void taskChanged(std::shared_ptr<TaskVo> task) { _fields->taskChanged(std::move(task)); }
    QCoro::Task<bool> submit();

Q_SIGNALS:
    void scheduleApplied();

private:
    void refreshWage();
    void refreshEmploye();
    void refreshProcessBox();
    void setSubmitting(bool on);
    void opened();

    RepairDialogInputs _in;
    AppClock& _clock;
    const LocalUnitBloc& _units;
    std::shared_ptr<StockAllocationVo> _record;
    StockConvertVo _convert;
    bool _hasProductPriceW = false;
    std::unique_ptr<RepairUpdateFields> _fields;
    std::optional<Decimal> _wageTyped;
    bool _submitting = false;
    bool _closedAtOnce = false;

    NodeFormField* _partner = nullptr;
    InputUnitNumber2* _quantity = nullptr;
    QWidget* _employeHost = nullptr;
    QWidget* _employe = nullptr;
    VMComboBox* _processBox = nullptr;
    QWidget* _wageRow = nullptr;
    QWidget* _wageHost = nullptr;
    QWidget* _wage = nullptr;
    QPushButton* _submit = nullptr;
};
