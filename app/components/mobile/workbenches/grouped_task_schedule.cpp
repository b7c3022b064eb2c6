#include "components/mobile/workbenches/grouped_task_schedule.h"

#include "components/common/select_machine_rules/select_machine_rules.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/basic/show_basic.h"
#include "components/mobile/common/form/base_local_select.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/mobile_flow_layout.h"
#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "model/basic/local/machine_vo.h"
#include "model/biz/task_vo.h"
#include "model/dispatch/process_groups.h"

#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace {

std::optional<QString> groupedScheduleMobileId(const BasicLocalVoPtr& record) {
    return record ? record->id : std::nullopt;
}

}  // namespace

ProcessChainMobile::ProcessChainMobile(const QStringList& labels, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("process-chain-mobile"));
    auto* flow = new MobileFlowLayout(this, 6, 8, Qt::AlignCenter);
    flow->setContentsMargins(0, 0, 0, 0);
    if (labels.isEmpty()) {
        flow->addWidget(new QLabel(QStringLiteral("未设置"), this));
        return;
    }
    for (int i = 0; i < labels.size(); ++i) {
        if (i > 0) {
            auto* chevron = new QLabel(QStringLiteral("›"), this);
            chevron->setObjectName(QStringLiteral("process-chain-mobile-chevron"));
            chevron->setFixedWidth(16);
            chevron->setAlignment(Qt::AlignCenter);
            chevron->setStyleSheet(QStringLiteral("color:#94A3B8;font-size:16px;"));
            flow->addWidget(chevron);
        }
        auto* label = new QLabel(labels[i], this);
        label->setObjectName(QStringLiteral("process-chain-mobile-label"));
        label->setStyleSheet(QStringLiteral("font-weight:500;"));
        flow->addWidget(label);
    }
}

GroupedTaskScheduleMobile::GroupedTaskScheduleMobile(Config config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("grouped-task-schedule-mobile"));
    const GroupedTaskSchedule::Config& in = _config.schedule;
    const qint64 groupNo = in.groupNo.value_or(1);
    _rules = GroupedTaskScheduleRules::of(in.nodeType, in.groups, in.groupRowAllowed, bool(in.groupControl), groupNo,
                                          in.processes);
    QList<QWidget*> rows;
    if (_rules.groupRowShown) {
        QWidget* group = nullptr;
        if (in.groupControl) {
            group = in.groupControl(nullptr);
        } else {
            auto* label = new QLabel(ProcessGroups::processGroupLabel(groupNo));
            label->setObjectName(QStringLiteral("grouped-schedule-mobile-group"));
            group = label;
        }
        rows << new FormLabelMobile(QStringLiteral("工序组"), group);
    }
    if (_rules.summaryShown)
        rows << new FormLabelMobile(QStringLiteral("工序"), new ProcessChainMobile(_rules.processLabels));
    TaskVo* task = in.task;
    const auto changed = in.onChanged;
    const GroupedTaskScheduleRules rules = _rules;

    BaseLocalSelectOptions employe;
    employe.value = task ? task->assignedEmployeId : std::nullopt;
    employe.voTest = [rules](const BasicLocalVoPtr& record) {
        return record && select_master_data::employeMatches(*record, rules.employeType, rules.requiredEmployeTypes,
                                                            std::nullopt);
    };
    employe.onChanged = [task, changed](const BasicLocalVoPtr& record) {
        if (task)
            task->setAssignedEmploye(groupedScheduleMobileId(record));
        if (changed)
            changed();
    };
    auto* employeBox = new QWidget();
    auto* employeColumn = new QVBoxLayout(employeBox);
    employeColumn->setContentsMargins(0, 0, 0, 0);
    employeColumn->setSpacing(6);
    auto* employePicker = new BaseLocalSelect(QStringLiteral("指派员工"), QStringLiteral("employe"), std::move(employe));
    employePicker->setObjectName(QStringLiteral("grouped-schedule-mobile-employe"));
    employeColumn->addWidget(employePicker);
    employeColumn->addWidget(typeChips(_rules.employeTypes, true, employeBox));
    rows << new FormLabelMobile(QStringLiteral("指派员工"), employeBox);

    if (_rules.machineRowShown) {
        BaseLocalSelectOptions machine;
        machine.value = task ? task->assignedMachineId : std::nullopt;
        machine.voTest = [rules](const BasicLocalVoPtr& record) {
            const auto* vo = dynamic_cast<const MachineVo*>(record.get());
            return vo && machinePassesTypeFilters(*vo, rules.machineType, rules.requiredMachineTypes);
        };
        machine.onChanged = [task, changed](const BasicLocalVoPtr& record) {
            if (task)
                task->setAssignedMachine(groupedScheduleMobileId(record));
            if (changed)
                changed();
        };
        auto* machineBox = new QWidget();
        auto* machineColumn = new QVBoxLayout(machineBox);
        machineColumn->setContentsMargins(0, 0, 0, 0);
        machineColumn->setSpacing(6);
        auto* machinePicker =
            new BaseLocalSelect(QStringLiteral("指派设备"), QStringLiteral("machine"), std::move(machine));
        machinePicker->setObjectName(QStringLiteral("grouped-schedule-mobile-machine"));
        machineColumn->addWidget(machinePicker);
        machineColumn->addWidget(typeChips(_rules.machineTypes, false, machineBox));
        rows << new FormLabelMobile(QStringLiteral("指派设备"), machineBox);
        // Node types without equipment take no tooling either.
        if (_config.toolingControl) {
            if (QWidget* tooling = _config.toolingControl(nullptr))
                rows << tooling;
        }
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* card = new InwarehsMobileCard(QStringLiteral("工序指派"),
                                        style()->standardIcon(QStyle::SP_ComputerIcon), rows, nullptr, std::nullopt, this);
    card->setObjectName(QStringLiteral("grouped-schedule-mobile-card"));
    column->addWidget(card);
}

QWidget* GroupedTaskScheduleMobile::typeChips(const QStringList& types, bool employe, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(employe ? QStringLiteral("grouped-schedule-mobile-employe-types")
                               : QStringLiteral("grouped-schedule-mobile-machine-types"));
    auto* flow = new MobileFlowLayout(box, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    if (types.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("未限定类型"), box);
        none->setObjectName(QStringLiteral("grouped-schedule-mobile-no-type"));
        none->setStyleSheet(QStringLiteral("color:#999999;"));
        flow->addWidget(none);
        return box;
    }
    ShowBasicOptions options;
    for (const QString& type : types) {
        options.emptyText = type;
        QLabel* chip = employe ? static_cast<QLabel*>(new ShowEmployeType(type, options, box))
                               : static_cast<QLabel*>(new ShowMachineType(type, options, box));
        flow->addWidget(chip);
    }
    return box;
}
