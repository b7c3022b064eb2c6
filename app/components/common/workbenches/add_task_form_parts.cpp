#include "components/common/workbenches/add_task_form_parts.h"

#include "components/common/workbenches/add_task_form_model.h"
#include "components/common/workbenches/task_tooling_selection.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/common/simple_inputs.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_tooling_requirement_vo.h"
#include "model/biz/task_vo.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QPointer>

InputUnitNumberConfig addTaskNumberConfig(AddTaskFormModel& model) {
    const TaskVo& task = model.task();
    InputUnitNumberConfig number;
    number.amount = task.number;
    number.unitId = task.unitId;
    number.chainUnitId = model.node().unitId;
    number.compareUnitId = model.node().unitId;
    number.placeholder = model.remainingHint();
    AddTaskFormModel* m = &model;
    number.onChanged = [m](const std::optional<Decimal>& amount, const std::optional<QString>& unit) {
        m->numberChanged(amount, unit);
    };
    return number;
}

InputUnitNumberConfig addTaskRowQuantityConfig(AddTaskFormModel& model, int row) {
    const StockAllocationVo& line = *model.rows()[static_cast<std::size_t>(row)];
    const std::shared_ptr<StockVo>& material = model.children()[static_cast<std::size_t>(row)];
    InputUnitNumberConfig config;
    config.amount = line.number;
    config.unitId = line.unitId;
    config.compareUnitId = material ? material->unitId : std::nullopt;
    config.chainUnitId = config.compareUnitId;
    config.readOnly = !model.outwarehsEnabled();
    AddTaskFormModel* m = &model;
    config.onChanged = [m, row](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        m->rowQuantityChanged(row, amount, unitId);
    };
    return config;
}

std::function<QWidget*(QWidget*)> addTaskGroupControl(AddTaskFormModel& model, const QString& objectName) {
    const QList<qint64> groups = model.groupChoices();
    if (groups.size() < 2)
        return {};
    QPointer<AddTaskFormModel> m(&model);
    const qint64 current = model.task().groupNo.value_or(1);
    return [m, groups, current, objectName](QWidget* parent) -> QWidget* {
        auto* box = new QComboBox(parent);
        box->setObjectName(objectName);
        for (qint64 group : groups)
            box->addItem(AddTaskFormModel::groupLabel(group), group);
        box->setCurrentIndex(static_cast<int>(groups.indexOf(current)));
        QObject::connect(box, &QComboBox::activated, box, [m, box](int index) {
            if (m)
                m->chooseGroup(box->itemData(index).toLongLong());
        });
        return box;
    };
}

QWidget* addTaskToolingSelection(AddTaskFormModel& model, bool mobile, const QString& objectName, QWidget* parent) {
    TaskVo* task = &model.task();
    const StockVo& node = model.node();
    TaskToolingSelection::Config tooling;
    tooling.task = task;
    tooling.mobile = mobile;
    const auto* processes = node.nodeProcessList ? &*node.nodeProcessList : nullptr;
    if (const auto requirement = dispatchToolingRequirement(processes, task->groupNo))
        tooling.requirement = std::make_shared<TaskToolingRequirementVo>(*requirement);
    auto* selection = new TaskToolingSelection(std::move(tooling), parent);
    selection->setObjectName(objectName);
    return selection;
}

void addTaskMaterialSwitches(AddTaskFormModel& model, const AddTaskSwitchTexts& texts, QBoxLayout* line,
                             QWidget* parent) {
    AddTaskFormModel* m = &model;
    VMSwitch::Config issue;
    issue.value = model.outwarehsEnabled();
    issue.label = texts.issueOn;
    issue.offLabel = texts.issueOff;
    issue.onChanged = [m](bool on) { m->setOutwarehsEnabled(on); };
    auto* issueSwitch = new VMSwitch(std::move(issue), parent);
    issueSwitch->setObjectName(texts.issueName);
    line->addWidget(issueSwitch);
    if (model.outwarehsEnabled())
        return;
    VMSwitch::Config bind;
    bind.value = model.taskTagBindEnabled();
    bind.label = texts.tagBind;
    bind.offLabel = texts.tagBind;
    bind.onChanged = [m](bool on) { m->setTaskTagBindEnabled(on); };
    auto* bindSwitch = new VMSwitch(std::move(bind), parent);
    bindSwitch->setObjectName(texts.tagBindName);
    line->addWidget(bindSwitch);
}
