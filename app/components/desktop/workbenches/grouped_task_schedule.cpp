#include "components/desktop/workbenches/grouped_task_schedule.h"

#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/workbenches/process_chain.h"
#include "components/mobile/common/mobile_flow_layout.h"
#include "model/biz/task_vo.h"
#include "model/dispatch/process_groups.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QWidget* groupedScheduleCell(const QString& label, QWidget* field, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label, cell);
    caption->setFixedWidth(120);
    row->addWidget(caption);
    field->setParent(cell);
    row->addWidget(field, 1);
    return cell;
}

std::optional<QString> groupedScheduleId(const BasicLocalVoPtr& record) {
    return record ? record->id : std::nullopt;
}

}  // namespace

GroupedTaskScheduleRules GroupedTaskScheduleRules::of(const std::optional<QString>& nodeType,
                                                      const QList<qint64>& groups, bool groupRowAllowed,
                                                      bool hasGroupControl, qint64 groupNo,
                                                      const std::vector<TaskProcessVo>& processes) {
    GroupedTaskScheduleRules rules;
    // Distinct values with "no type" as one of them decide the single-type mode.
    QList<std::optional<QString>> employeValues, machineValues;
    for (const TaskProcessVo& p : processes) {
        const std::optional<QString> e = p.employeTypeId && !p.employeTypeId->isEmpty() ? p.employeTypeId
                                                                                         : std::nullopt;
        const std::optional<QString> m = p.machineTypeId && !p.machineTypeId->isEmpty() ? p.machineTypeId
                                                                                        : std::nullopt;
        if (!employeValues.contains(e))
            employeValues << e;
        if (!machineValues.contains(m))
            machineValues << m;
        if (e && !rules.employeTypes.contains(*e))
            rules.employeTypes << *e;
        if (m && !rules.machineTypes.contains(*m))
            rules.machineTypes << *m;
        rules.processLabels << processLabel(p);
    }
    rules.singleType = employeValues.size() <= 1 && machineValues.size() <= 1;
    const bool alternatives = ProcessGroups::hasAlternativeProcessGroup(groupNo, groups);
    rules.summaryShown =
        ProcessGroups::showDispatchProcessSummary(groups, nodeType, qint64(processes.size()), groupNo);
    rules.groupRowShown = rules.summaryShown && (hasGroupControl || (groupRowAllowed && alternatives));
    rules.machineRowShown = ProcessGroups::dispatchUsesEquipment(nodeType);
    if (rules.singleType) {
        if (!rules.employeTypes.isEmpty())
            rules.employeType = rules.employeTypes.first();
        if (!rules.machineTypes.isEmpty())
            rules.machineType = rules.machineTypes.first();
    } else {
        rules.requiredEmployeTypes = rules.employeTypes;
        rules.requiredMachineTypes = rules.machineTypes;
    }
    return rules;
}

QString GroupedTaskScheduleRules::processLabel(const TaskProcessVo& process) {
    QString label = process.processName && !process.processName->isEmpty() ? *process.processName
                                                                            : QStringLiteral("工序");
    if (process.memo && !process.memo->isEmpty())
        label += QLatin1Char('[') + *process.memo + QLatin1Char(']');
    return label;
}

GroupedTaskSchedule::GroupedTaskSchedule(Config config, QWidget* parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("grouped-task-schedule"));
    const qint64 groupNo = _config.groupNo.value_or(1);
    _rules = GroupedTaskScheduleRules::of(_config.nodeType, _config.groups, _config.groupRowAllowed,
                                          bool(_config.groupControl), groupNo, _config.processes);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (_rules.summaryShown) {
        auto* summary = new QWidget(this);
        summary->setObjectName(QStringLiteral("grouped-schedule-summary"));
        auto* row = new QHBoxLayout(summary);
        row->setContentsMargins(0, 0, 0, 0);
        if (_rules.groupRowShown) {
            QWidget* group = nullptr;
            if (_config.groupControl) {
                group = _config.groupControl(summary);
            } else {
                auto* label = new QLabel(ProcessGroups::processGroupLabel(groupNo), summary);
                label->setObjectName(QStringLiteral("grouped-schedule-group"));
                group = label;
            }
            row->addWidget(groupedScheduleCell(QStringLiteral("工序组"), group, summary), 1);
        }
        row->addWidget(groupedScheduleCell(QStringLiteral("工序"), new ProcessChain(_rules.processLabels, summary),
                                           summary),
                       1);
        column->addWidget(summary);
    }
    auto* pickers = new QWidget(this);
    auto* row = new QHBoxLayout(pickers);
    row->setContentsMargins(0, 0, 0, 0);
    TaskVo* task = _config.task;
    const auto changed = _config.onChanged;

    SelectMasterDataConfig employe;
    employe.value = task ? task->assignedEmployeId : std::nullopt;
    const GroupedTaskScheduleRules rules = _rules;
    employe.employeTypeGetter = [rules] { return rules.employeType; };
    employe.employeTypesGetter = [rules] { return rules.requiredEmployeTypes; };
    employe.onChanged = [task, changed](const BasicLocalVoPtr& record) {
        if (task)
            task->setAssignedEmploye(groupedScheduleId(record));
        if (changed)
            changed();
    };
    auto* employeBox = new QWidget(pickers);
    auto* employeRow = new QHBoxLayout(employeBox);
    employeRow->setContentsMargins(0, 0, 0, 0);
    auto* employePicker = new SelectEmploye(std::move(employe), employeBox);
    employePicker->setObjectName(QStringLiteral("grouped-schedule-employe"));
    employeRow->addWidget(employePicker, 1);
    employeRow->addWidget(typeChips(_rules.employeTypes, true, employeBox), 0, Qt::AlignVCenter);
    row->addWidget(groupedScheduleCell(QStringLiteral("指派员工"), employeBox, pickers), 1);

    if (_rules.machineRowShown) {
        SelectMasterDataConfig machine;
        machine.value = task ? task->assignedMachineId : std::nullopt;
        machine.machineTypeGetter = [rules] { return rules.machineType; };
        machine.machineTypesGetter = [rules] { return rules.requiredMachineTypes; };
        machine.onChanged = [task, changed](const BasicLocalVoPtr& record) {
            if (task)
                task->setAssignedMachine(groupedScheduleId(record));
            if (changed)
                changed();
        };
        auto* machineBox = new QWidget(pickers);
        auto* machineRow = new QHBoxLayout(machineBox);
        machineRow->setContentsMargins(0, 0, 0, 0);
        auto* machinePicker = new SelectMachine(std::move(machine), machineBox);
        machinePicker->setObjectName(QStringLiteral("grouped-schedule-machine"));
        machineRow->addWidget(machinePicker, 1);
        machineRow->addWidget(typeChips(_rules.machineTypes, false, machineBox), 0, Qt::AlignVCenter);
        row->addWidget(groupedScheduleCell(QStringLiteral("指派设备"), machineBox, pickers), 1);
    }
    column->addWidget(pickers);
}

QWidget* GroupedTaskSchedule::typeChips(const QStringList& types, bool employe, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(employe ? QStringLiteral("grouped-schedule-employe-types")
                               : QStringLiteral("grouped-schedule-machine-types"));
    box->setMinimumWidth(120);
    auto* flow = new MobileFlowLayout(box, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    if (types.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("未限定类型"), box);
        none->setObjectName(QStringLiteral("grouped-schedule-no-type"));
        none->setStyleSheet(QStringLiteral("color:#999999;"));
        flow->addWidget(none);
        return box;
    }
    ShowBasicOptions options;
    for (const QString& type : types) {
        options.emptyText = type;
        QLabel* chip = employe ? static_cast<QLabel*>(new ShowEmployeType(type, options, box))
                               : static_cast<QLabel*>(new ShowMachineType(type, options, box));
        chip->setObjectName(QStringLiteral("grouped-schedule-type"));
        flow->addWidget(chip);
    }
    return box;
}
