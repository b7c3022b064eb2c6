#include "components/desktop/product/forms/repair_update_fields.h"

#include "components/desktop/product/forms/stock_correction_form_parts.h"
#include "components/desktop/product/forms/stock_correction_logic.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "utils/detached_task.h"

#include <QPointer>

RepairUpdateFields::RepairUpdateFields(std::shared_ptr<StockAllocationVo> record, std::shared_ptr<StockVo> stock,
                                       std::optional<QString> itemId, Hooks hooks)
    : _record(std::move(record)), _stock(std::move(stock)), _itemId(std::move(itemId)), _hooks(std::move(hooks)) {
    const auto& list = _stock->nodeProcessList;
    _process = list && !list->empty() ? list->front() : nullptr;
    _defaultWage = stock_correction::repairDefaultWageText(_record->stockType, _process.get());
}

void RepairUpdateFields::stockTypeChanged(qint64 stockType) {
    if (_record->stockType == stockType)
        return;
    _record->stockType = stockType;
    _defaultWage = stock_correction::repairDefaultWageText(stockType, _process.get());
    _hooks.wageChanged();
}

void RepairUpdateFields::processChosen(std::shared_ptr<BaseProcessVo> process) {
    if (process == _process)
        return;
    _process = std::move(process);
    _defaultWage = stock_correction::repairDefaultWageText(_record->stockType, _process.get());
    _hooks.wageChanged();
}

void RepairUpdateFields::employeChosen(const std::optional<QString>& id) {
    _record->employeId = id;
    _hooks.employeChanged();
}

void RepairUpdateFields::taskChanged(std::shared_ptr<TaskVo> task) {
    stock_correction::takeOverRepairTask(*_record, task.get(), _itemId);
    if (!task) {
        _hooks.employeChanged();
        return;
    }
    startDetached(loadSchedules(std::move(task)));
}

QCoro::Task<> RepairUpdateFields::loadSchedules(std::shared_ptr<TaskVo> task) {
    QPointer<RepairUpdateFields> self(this);
    auto load = stock_correction_form::firstTaskSchedule(task->id.value_or(QString()));
    const std::optional<TaskProcessVo> first = co_await std::move(load);
    // A reply for a task no longer chosen is dropped.
    if (!self || (_hooks.shown && !_hooks.shown()) || _record->taskId != task->id || !first)
        co_return;
    if (auto process = stock_correction_form::processById(*_stock, first->baseProcessId)) {
        processChosen(process);
        _hooks.processShown();
    }
    employeChosen(task->assignedEmployeId);
    _hooks.scheduleApplied();
}
