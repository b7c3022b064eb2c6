#include "components/common/workbenches/task_tooling_selection.h"

#include "components/desktop/basic/select_local.h"
#include "components/desktop/common/form_label.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/mobile/common/form/base_local_select.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/form/vm_date_picker_mobile.h"
#include "model/basic/local/tooling_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "model/biz/qum_process_field.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_tooling_requirement_vo.h"
#include "model/biz/task_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/iso_date_time.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>

namespace {

const QString kTaskToolingArrangement = QStringLiteral("指派是安排，不代表实际装机");

LocalBLoC* taskToolingDictionary() {
    BlocProvider* provider = BlocProvider::instance();
    return provider ? provider->local(QStringLiteral("tooling")) : nullptr;
}

QString taskToolingNodeType(const TaskVo& task) {
    if (task.nodeType)
        return *task.nodeType;
    return task.stockNode && task.stockNode->type ? *task.stockNode->type : QString();
}

std::optional<IsoDateTime>* taskDateField(TaskVo& task, const QString& key) {
    if (key == u"plannedStartTime")
        return &task.plannedStartTime;
    if (key == u"actualStartTime")
        return &task.actualStartTime;
    return &task.planTime;
}

QLabel* taskToolingCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color:#8c8c8c;font-size:12px;"));
    return label;
}

}  // namespace

std::optional<TaskToolingRequirementVo> dispatchToolingRequirement(const std::vector<BaseProcessVo>* processes,
                                                                   std::optional<qint64> groupNo) {
    if (!groupNo || !processes)
        return std::nullopt;
    const auto first = std::find_if(processes->begin(), processes->end(),
                                    [&](const BaseProcessVo& p) { return p.groupNo == groupNo; });
    if (first == processes->end())
        return std::nullopt;
    const BaseProcessVo* own = first->nodeProcess.get();
    const auto& candidates = own && own->toolingCandidates ? own->toolingCandidates : first->toolingCandidates;
    TaskToolingRequirementVo requirement;
    requirement.machineTypeId = own && own->machineTypeId ? own->machineTypeId : first->machineTypeId;
    requirement.configurationRevision = first->configurationRevision;
    requirement.groupNo = groupNo;
    QStringList ids;
    if (candidates) {
        for (const ToolingVo& tooling : *candidates) {
            if (tooling.id)
                ids << *tooling.id;
        }
    }
    if (ids.isEmpty())
        requirement.count = 0;
    else if (own && own->toolingCount)
        requirement.count = own->toolingCount;
    else
        requirement.count = first->toolingCount.value_or(1);
    requirement.candidateIds = ids;
    return requirement;
}

bool dispatchToolingVisible() {
    BlocProvider* provider = BlocProvider::instance();
    if (!provider)
        return false;
    const auto fields =
        QumProcessFields::visible(provider->userDetailBLoC().getTenantConfigByKey(QStringLiteral("qum_process_visible_fields")));
    return std::find(fields.begin(), fields.end(), QumProcessField::toolingCandidates) != fields.end();
}

bool taskToolingVisibleFor(const TaskVo& task) {
    const QString type = taskToolingNodeType(task);
    if (type == u"Purchase" || type == u"Outsource" || type == u"Check")
        return false;
    return dispatchToolingVisible();
}

QString taskToolingName(const QString& id, const LocalBLoC* tooling) {
    const BasicLocalVoPtr record = tooling ? tooling->get(id) : nullptr;
    return record ? record->vname() : QStringLiteral("历史工装");
}

QString taskToolingSummary(const TaskVo& task, const LocalBLoC* tooling) {
    if (task.assignedToolingKnown != true)
        return QStringLiteral("工装未指定／未知");
    if (!task.assignedToolingIds)
        return QStringLiteral("工装选择明细待回读");
    if (task.assignedToolingIds->isEmpty())
        return QStringLiteral("明确无需指定工装");
    QStringList names;
    for (const QString& id : *task.assignedToolingIds)
        names << taskToolingName(id, tooling);
    return QStringLiteral("已选工装：") + names.join(QStringLiteral("、"));
}

QString taskToolingSummary(const TaskVo& task) {
    return taskToolingSummary(task, taskToolingDictionary());
}

std::optional<QStringList> taskToolingPick(const QStringList& picked, const TaskToolingRequirementVo* requirement) {
    if (picked.isEmpty() && (!requirement || requirement->count != 0))
        return std::nullopt;
    return picked;
}

QStringList taskToolingWarnings(const TaskVo& task, const TaskToolingRequirementVo* requirement) {
    QStringList warnings;
    if (requirement && task.assignedToolingIds) {
        const bool outside = std::any_of(task.assignedToolingIds->begin(), task.assignedToolingIds->end(),
                                         [&](const QString& id) {
                                             return !requirement->candidateIds ||
                                                    !requirement->candidateIds->contains(id);
                                         });
        if (outside)
            warnings << QStringLiteral("当前选择不在所选组候选范围，请核实或清空选择");
    }
    if (task.toolingIssues)
        warnings << *task.toolingIssues;
    return warnings;
}

QString taskToolingRequirementText(const TaskToolingRequirementVo* requirement) {
    if (!requirement)
        return QStringLiteral("工装要求待核实；") + kTaskToolingArrangement;
    const QString count = requirement->count ? QString::number(*requirement->count) : QStringLiteral("?");
    return QStringLiteral("要求 ") + count + QStringLiteral(" 件；") + kTaskToolingArrangement;
}

TaskToolingSelection::TaskToolingSelection(Config config, QWidget* parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("task-tooling-selection"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    if (!_config.tooling)
        _config.tooling = taskToolingDictionary();
    build();
}

TaskToolingSelection::~TaskToolingSelection() = default;

const TaskToolingRequirementVo* TaskToolingSelection::requirement() const {
    if (_config.requirement)
        return _config.requirement->get();
    return _config.task ? _config.task->toolingRequirement.get() : nullptr;
}

void TaskToolingSelection::pick(const QStringList& ids) {
    if (!_config.task)
        return;
    _config.task->setAssignedTooling(taskToolingPick(ids, requirement()));
    if (_config.onChanged)
        _config.onChanged();
}

void TaskToolingSelection::build() {
    if (!_config.task || !taskToolingVisibleFor(*_config.task)) {
        hide();
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        return;
    }
    const TaskVo& task = *_config.task;
    const TaskToolingRequirementVo* req = requirement();
    if (req && req->candidateIds)
        _offered = *req->candidateIds;
    if (task.assignedToolingIds) {
        for (const QString& id : *task.assignedToolingIds) {
            if (!_offered.contains(id))
                _offered << id;
        }
    }
    _warnings = taskToolingWarnings(task, req);
    const QStringList offered = _offered;
    auto inOffer = [offered](const BasicLocalVo& record) { return record.id && offered.contains(*record.id); };
    QPointer<TaskToolingSelection> self(this);
    auto report = [self](const QList<BasicLocalVoPtr>& records) {
        QStringList ids;
        for (const BasicLocalVoPtr& record : records) {
            if (record && record->id)
                ids << *record->id;
        }
        if (self)
            self->pick(ids);
    };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (_config.mobile) {
        auto* column = new QWidget(this);
        auto* lines = new QVBoxLayout(column);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(6);
        if (req) {
            BaseLocalSelectOptions options;
            options.multiple = true;
            QList<BasicLocalVoPtr> values;
            for (const QString& id : task.assignedToolingIds.value_or(QStringList())) {
                auto record = std::make_shared<ToolingVo>();
                record->id = id;
                record->name = QStringLiteral("历史工装");
                values << record;
            }
            options.values = values;
            options.voTest = [inOffer](const BasicLocalVoPtr& record) { return record && inOffer(*record); };
            options.onMultiChanged = report;
            auto* picker = new BaseLocalSelect(QStringLiteral("工装"), QStringLiteral("tooling"), std::move(options), column);
            picker->setObjectName(QStringLiteral("task-tooling-picker"));
            lines->addWidget(picker);
        } else {
            auto* summary = new QLabel(taskToolingSummary(task, _config.tooling), column);
            summary->setObjectName(QStringLiteral("task-tooling-summary"));
            lines->addWidget(summary);
        }
        auto* text = taskToolingCaption(taskToolingRequirementText(req), column);
        text->setObjectName(QStringLiteral("task-tooling-requirement"));
        lines->addWidget(text);
        for (const QString& warning : _warnings) {
            auto* line = new QLabel(warning, column);
            line->setObjectName(QStringLiteral("task-tooling-warning"));
            line->setWordWrap(true);
            line->setStyleSheet(QStringLiteral("color:#d9363e;font-size:12px;"));
            lines->addWidget(line);
        }
        outer->addWidget(new FormLabelMobile(QStringLiteral("指派工装"), column, false, std::nullopt, this));
        return;
    }

    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    SelectLocalConfig picker;
    picker.localBLoC = _config.tooling;
    picker.values = task.assignedToolingIds.value_or(QStringList());
    picker.onMultiChanged = report;
    picker.voTest = inOffer;
    picker.clearable = true;
    picker.maxTags = 2;
    picker.enabled = req != nullptr;
    picker.placeholder = req ? QStringLiteral("请选择工装（未选为未知）") : QStringLiteral("工装要求待核实");
    auto* select = new SelectLocal(std::move(picker), row);
    select->setObjectName(QStringLiteral("task-tooling-picker"));
    // Without a requirement the picker is inert, not merely greyed.
    select->setAttribute(Qt::WA_TransparentForMouseEvents, req == nullptr);
    line->addWidget(select, 1);
    line->addSpacing(12);
    auto* text = taskToolingCaption(taskToolingRequirementText(req), row);
    text->setObjectName(QStringLiteral("task-tooling-requirement"));
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
    text->setMaximumWidth(320);
    line->addWidget(text);
    if (!_warnings.isEmpty()) {
        line->addSpacing(8);
        auto* icon = new QLabel(row);
        icon->setObjectName(QStringLiteral("task-tooling-warning"));
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
        icon->setFixedSize(16, 16);
        const QString all = _warnings.join(QStringLiteral("；"));
        icon->setToolTip(all);
        icon->setAccessibleName(all);
        line->addWidget(icon);
    }
    FormLabel::Config label;
    label.label = QStringLiteral("指派工装");
    label.width = 120;
    outer->addWidget(new FormLabel(std::move(label), row, this));
}

TaskDateFields::TaskDateFields(Config config, QWidget* parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("task-date-fields"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    build();
}

TaskDateFields::~TaskDateFields() = default;

AppClock& TaskDateFields::clock() const {
    return _config.clock ? *_config.clock : AppClock::system();
}

void TaskDateFields::setField(const QString& key, const std::optional<QDateTime>& value) {
    if (!_config.task)
        return;
    *taskDateField(*_config.task, key) =
        value ? std::optional<IsoDateTime>(IsoDateTime::fromDateTime(*value)) : std::nullopt;
    if (_config.changedKeys && !_config.changedKeys->contains(key))
        *_config.changedKeys << key;
    if (_future)
        _future->setVisible(actualStartInFuture());
    if (_config.onChanged)
        _config.onChanged();
}

bool TaskDateFields::actualStartInFuture() const {
    return _config.task && _config.task->actualStartTime &&
           _config.task->actualStartTime->toDateTime() > clock().now();
}

void TaskDateFields::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(_config.mobile ? 12 : 8);
    if (!_config.task)
        return;
    QList<std::pair<QString, QString>> fields;
    if (_config.planFields)
        fields.append({QStringLiteral("plannedStartTime"), QStringLiteral("计划开始时间")});
    fields.append({QStringLiteral("actualStartTime"), QStringLiteral("实际开始时间")});
    if (_config.planFields)
        fields.append({QStringLiteral("planTime"), QStringLiteral("预计完成时间")});
    QPointer<TaskDateFields> self(this);
    // Planned and actual start share a row on a wide desktop form.
    if (!_config.mobile && _config.planFields) {
        _starts = new QBoxLayout(QBoxLayout::LeftToRight);
        _starts->setSpacing(16);
        column->addLayout(_starts);
    }
    for (const auto& [key, label] : fields) {
        const std::optional<IsoDateTime>& value = *taskDateField(*_config.task, key);
        const bool now = key == u"actualStartTime";
        QWidget* field = nullptr;
        const QString fieldKey = key;
        if (_config.mobile) {
            VmDateTimePickerMobile::Config date;
            if (value)
                date.value = value->toDateTime();
            date.showNow = now;
            date.onChanged = [self, fieldKey](const std::optional<QDateTime>& picked) {
                if (self)
                    self->setField(fieldKey, picked);
            };
            auto* picker = new VmDateTimePickerMobile(std::move(date), clock(), MobileDatePickers::sheets(), this);
            picker->setObjectName(QStringLiteral("task-date-") + key);
            field = new FormLabelMobile(label, picker, false, std::nullopt, this);
        } else {
            VMDatePickerConfig date;
            if (value)
                date.value = value->toDateTime();
            date.showTime = true;
            date.showNow = now;
            date.onChanged = [self, fieldKey](const std::optional<QDateTime>& picked) {
                if (self)
                    self->setField(fieldKey, picked);
            };
            auto* picker = new VMDatePicker(std::move(date), clock(), this);
            picker->setObjectName(QStringLiteral("task-date-") + key);
            FormLabel::Config row;
            row.label = label;
            row.width = 120;
            field = new FormLabel(std::move(row), picker, this);
        }
        if (_starts && key != u"planTime")
            _starts->addWidget(field, 1);
        else
            column->addWidget(field);
    }
    _future = new QLabel(QStringLiteral("实际开始时间不能晚于当前时间"), this);
    _future->setObjectName(QStringLiteral("task-date-future"));
    _future->setStyleSheet(QStringLiteral("color:#d46b08;"));
    _future->setVisible(actualStartInFuture());
    column->addWidget(_future);
    placeStarts();
}

void TaskDateFields::placeStarts() {
    if (_starts)
        _starts->setDirection(width() >= 760 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void TaskDateFields::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeStarts();
}
