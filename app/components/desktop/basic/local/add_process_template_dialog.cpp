#include "components/desktop/basic/local/add_process_template_dialog.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/form_label.h"
#include "components/desktop/common/simple_inputs.h"
#include "model/basic/local/process_template_vo.h"
#include "model/dispatch/process_groups.h"
#include "utils/info_utils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString processTemplateMainGroupWarning = QStringLiteral("请刷新工艺配置并至少保留主工序组1");

std::optional<qint64> processTemplateFirstOfGroup(const QList<BaseProcessVo>& rows, qint64 groupNo,
                                                  int except) {
    for (int i = 0; i < rows.size(); ++i) {
        if (i != except && rows[i].groupNo == groupNo)
            return i;
    }
    return std::nullopt;
}

}  // namespace

BaseProcessVo process_template_rules::defaultStep(const QString& rowKey) {
    BaseProcessVo step;
    step.groupNo = 1;
    step.requiredFlag = QStringLiteral("Y");
    step.localKey = rowKey;
    return step;
}

QList<BaseProcessVo> process_template_rules::rowsOf(const JsonObject& templateMap, const QString& rowKey) {
    QList<BaseProcessVo> rows;
    const JsonValue& list = templateMap.value(u"processList");
    if (list.isArray()) {
        int n = 0;
        for (const JsonValue& step : list.toArray()) {
            BaseProcessVo row = BaseProcessVo::fromJson(step);
            row.localKey = rowKey + QLatin1Char('-') + QString::number(n++);
            rows.append(std::move(row));
        }
    }
    if (rows.isEmpty())
        rows.append(defaultStep(rowKey));
    return rows;
}

bool process_template_rules::isFirstInGroup(const QList<BaseProcessVo>& rows, int index) {
    for (int i = 0; i < index; ++i) {
        if (rows[i].groupNo == rows[index].groupNo)
            return false;
    }
    return true;
}

void process_template_rules::changeGroup(QList<BaseProcessVo>& rows, int index, qint64 groupNo) {
    if (const auto first = processTemplateFirstOfGroup(rows, groupNo, index)) {
        rows[index].employeTypeId = rows[*first].employeTypeId;
        rows[index].machineTypeId = rows[*first].machineTypeId;
    }
    rows[index].groupNo = groupNo;
}

void process_template_rules::changeGroupEmployeeType(QList<BaseProcessVo>& rows, int index,
                                                     const std::optional<QString>& id) {
    const auto group = rows[index].groupNo;
    for (BaseProcessVo& row : rows) {
        if (row.groupNo == group)
            row.employeTypeId = id;
    }
}

void process_template_rules::changeGroupMachineType(QList<BaseProcessVo>& rows, int index,
                                                    const std::optional<QString>& id) {
    const auto group = rows[index].groupNo;
    for (BaseProcessVo& row : rows) {
        if (row.groupNo == group)
            row.machineTypeId = id;
    }
}

std::optional<QString> process_template_rules::deleteRefusal(const QList<BaseProcessVo>& rows, int index) {
    if (rows[index].groupNo != 1)
        return std::nullopt;
    const auto mains =
        std::count_if(rows.begin(), rows.end(), [](const BaseProcessVo& r) { return r.groupNo == 1; });
    if (mains == 1)
        return QStringLiteral("请至少保留主工序组1的一道工序");
    return std::nullopt;
}

std::optional<QString> process_template_rules::versionError(const QString& text,
                                                            const std::optional<QString>& stored,
                                                            bool editing) {
    if (text.isEmpty())
        return QStringLiteral("此字段为必填项");
    if (editing && stored && text == *stored)
        return QStringLiteral("不能与原版本号相同");
    return std::nullopt;
}

process_template_rules::SavePlan process_template_rules::planSave(QList<BaseProcessVo> rows) {
    SavePlan plan;
    const bool ungrouped = std::any_of(rows.begin(), rows.end(),
                                       [](const BaseProcessVo& r) { return !r.groupNo || *r.groupNo < 1; });
    const bool hasMain =
        std::any_of(rows.begin(), rows.end(), [](const BaseProcessVo& r) { return r.groupNo == 1; });
    if (ungrouped || !hasMain) {
        plan.warning = processTemplateMainGroupWarning;
        return plan;
    }
    for (BaseProcessVo& row : rows) {
        row.parentId.reset();
        // Every shown row carries a wages way.
        if (!row.wagesWay || row.wagesWay->isEmpty())
            row.wagesWay = QStringLiteral("J");
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const BaseProcessVo& a, const BaseProcessVo& b) { return *a.groupNo < *b.groupNo; });
    plan.rows = std::move(rows);
    return plan;
}

// ---- AddProcessTemplateDialog -------------------------------------------------------------

AddProcessTemplateDialog::AddProcessTemplateDialog(const BasicLocalVo* record, MasterDataDialogs* dialogs,
                                                   QWidget* parent)
    : MasterDataDialog({QStringLiteral("工艺模板"), QStringLiteral("process_template"),
                        QStringLiteral("processTemplate"), 1150},
                       record, parent)
    , _dialogs(dialogs)
    , _structureChange(!editing()) {
    setObjectName(QStringLiteral("addProcessTemplateDialog"));
    if (textOf(QStringLiteral("versionCode")).isEmpty())
        setValue(QStringLiteral("versionCode"), JsonValue(QStringLiteral("1")));
    _storedVersion = textOf(QStringLiteral("versionCode"));
    // The given record's steps stay hidden until the reload brings the stored ones.
    _rows = {process_template_rules::defaultStep(nextRowKey())};
    finishSetup();
}

QString AddProcessTemplateDialog::nextRowKey() {
    return QStringLiteral("row-") + QString::number(++_rowKeys);
}

void AddProcessTemplateDialog::applyLoaded(const JsonObject& body) {
    MasterDataDialog::applyLoaded(body);
    _rows = process_template_rules::rowsOf(working(), nextRowKey());
    const QString version = textOf(QStringLiteral("versionCode"));
    _storedVersion = version.isEmpty() ? std::nullopt : std::optional<QString>(version);
}

void AddProcessTemplateDialog::showWarning(const QString& text) {
    _warning = text;
    InfoUtils::warning(text);
}

void AddProcessTemplateDialog::setStructureChange(bool on) {
    _structureChange = on;
    if (on) {
        if (_rows.isEmpty())
            _rows.append(process_template_rules::defaultStep(nextRowKey()));
    } else {
        _rows = process_template_rules::rowsOf(working(), nextRowKey());
        // The version shown is the stored one again: so is the one sent.
        setValue(QStringLiteral("versionCode"), _storedVersion ? JsonValue(*_storedVersion) : JsonValue());
    }
    rebuildForm();
}

void AddProcessTemplateDialog::addRowBelow(int index) {
    BaseProcessVo copy = _rows[index].copy();
    copy.localKey = nextRowKey();
    _rows.insert(index + 1, std::move(copy));
    rebuildForm();
}

void AddProcessTemplateDialog::removeRow(int index) {
    if (const auto refusal = process_template_rules::deleteRefusal(_rows, index)) {
        showWarning(*refusal);
        return;
    }
    _rows.removeAt(index);
    rebuildForm();
}

void AddProcessTemplateDialog::setRowGroup(int index, qint64 groupNo) {
    process_template_rules::changeGroup(_rows, index, groupNo);
    rebuildForm();
}

void AddProcessTemplateDialog::setRowEmployeType(int index, const std::optional<QString>& id) {
    process_template_rules::changeGroupEmployeeType(_rows, index, id);
    rebuildForm();
}

void AddProcessTemplateDialog::setRowMachineType(int index, const std::optional<QString>& id) {
    process_template_rules::changeGroupMachineType(_rows, index, id);
    rebuildForm();
}

void AddProcessTemplateDialog::buildForm(QWidget* form, QVBoxLayout* rows) {
    auto* top = new QWidget(form);
    auto* halves = new QHBoxLayout(top);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(24);
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    halves->addLayout(left, 1);
    halves->addLayout(right, 1);
    rows->addWidget(top);

    TextInput* name = addTextRow(top, left, QStringLiteral("模板名称"), QStringLiteral("name"), true);
    name->setObjectName(QStringLiteral("processTemplateName"));

    _version = nullptr;
    auto* versionRow = new QWidget(top);
    auto* versionLine = new QHBoxLayout(versionRow);
    versionLine->setContentsMargins(0, 0, 0, 0);
    if (_structureChange) {
        TextInputConfig config;
        config.value = textOf(QStringLiteral("versionCode"));
        config.isRequired = true;
        if (editing())
            config.placeholder = QStringLiteral("原：") + _storedVersion.value_or(QString());
        const bool isEdit = editing();
        const std::optional<QString> stored = _storedVersion;
        config.validator = [isEdit, stored](const QString& text) {
            return process_template_rules::versionError(text, stored, isEdit).value_or(QString());
        };
        config.onChanged = [this](const QString& text) {
            setValue(QStringLiteral("versionCode"), JsonValue(text));
        };
        _version = new TextInput(config, versionRow);
        _version->setObjectName(QStringLiteral("processTemplateVersion"));
        versionLine->addWidget(_version, 1);
        registerRequired(_version);
    } else {
        auto* shown =
            new QLabel(_storedVersion && !_storedVersion->isEmpty() ? *_storedVersion : QStringLiteral("空"),
                       versionRow);
        shown->setObjectName(QStringLiteral("processTemplateVersionText"));
        versionLine->addWidget(shown, 1);
    }
    if (editing()) {
        VMSwitch::Config config;
        config.value = _structureChange;
        config.label = QStringLiteral("修改版本号");
        config.offLabel = QStringLiteral("修改版本号");
        config.onChanged = [this](bool on) { setStructureChange(on); };
        auto* toggle = new VMSwitch(config, versionRow);
        toggle->setObjectName(QStringLiteral("processTemplateVersionSwitch"));
        versionLine->addWidget(toggle);
    }
    // Adding shows no mark on the version (it is checked all the same).
    addRow(top, right, QStringLiteral("版本号V"), editing(), versionRow, _structureChange);

    buildStepTable(form, rows);
}

void AddProcessTemplateDialog::buildStepTable(QWidget* form, QVBoxLayout* rows) {
    auto* scroll = new QScrollArea(form);
    scroll->setObjectName(QStringLiteral("processTemplateSteps"));
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(260);
    auto* table = new QWidget(scroll);
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    const QStringList heads{QStringLiteral("工序组"),   QStringLiteral("工序名称"),
                            QStringLiteral("工序参数"), QStringLiteral("工序类型"),
                            QStringLiteral("员工类型"), QStringLiteral("设备类型")};
    const QList<int> stretch{0, 20, 20, 12, 18, 18};
    for (int c = 0; c < heads.size(); ++c) {
        auto* head = new QLabel(heads[c], table);
        head->setStyleSheet(QStringLiteral("font-weight: 600; background: #FFF3F4F6; padding: 6px;"));
        grid->addWidget(head, 0, c);
        grid->setColumnStretch(c, stretch[c]);
    }
    grid->setColumnMinimumWidth(0, 150);
    if (_structureChange)
        grid->addWidget(new QLabel(QStringLiteral("操作"), table), 0, heads.size());

    for (int r = 0; r < _rows.size(); ++r) {
        BaseProcessVo& row = _rows[r];
        // Shown rows carry a wages way.
        if (!row.wagesWay || row.wagesWay->isEmpty())
            row.wagesWay = QStringLiteral("J");
        const int line = r + 1;
        if (_structureChange) {
            auto* group = new QSpinBox(table);
            group->setObjectName(QStringLiteral("processTemplateGroup-%1").arg(r));
            group->setMinimum(1);
            group->setMaximum(999);
            group->setValue(static_cast<int>(row.groupNo.value_or(1)));
            connect(group, &QSpinBox::editingFinished, this, [this, r, group] {
                if (group->value() != _rows[r].groupNo)
                    setRowGroup(r, group->value());
            });
            grid->addWidget(group, line, 0);
        } else {
            auto* label = new QLabel(process_template_rules::isFirstInGroup(_rows, r)
                                         ? ProcessGroups::processGroupLabel(row.groupNo)
                                         : QString(),
                                     table);
            label->setObjectName(QStringLiteral("processTemplateGroupLabel-%1").arg(r));
            grid->addWidget(label, line, 0);
        }
        TextInputConfig nameConfig;
        nameConfig.value = row.name.value_or(QString());
        nameConfig.onChanged = [this, r](const QString& text) { _rows[r].name = text; };
        auto* name = new TextInput(nameConfig, table);
        name->setObjectName(QStringLiteral("processTemplateStepName-%1").arg(r));
        grid->addWidget(name, line, 1);
        TextInputConfig memoConfig;
        memoConfig.value = row.memo.value_or(QString());
        memoConfig.onChanged = [this, r](const QString& text) { _rows[r].memo = text; };
        grid->addWidget(new TextInput(memoConfig, table), line, 2);

        DictionaryComboBoxConfig flag;
        flag.type = QStringLiteral("process_required_flag");
        flag.value = row.requiredFlag;
        flag.onChanged = [this, r](const std::optional<DictionaryVo>& entry) {
            _rows[r].requiredFlag = entry && !entry->value.isEmpty() ? entry->value : QStringLiteral("Y");
        };
        grid->addWidget(new DictionaryComboBox(flag, table), line, 3);

        SelectMasterDataConfig employe;
        employe.value = row.employeTypeId;
        employe.dialogs = _dialogs;
        employe.onChanged = [this, r](const BasicLocalVoPtr& picked) {
            setRowEmployeType(r, picked ? picked->id : std::nullopt);
        };
        grid->addWidget(new SelectEmployeType(employe, table), line, 4);
        SelectMasterDataConfig machine;
        machine.value = row.machineTypeId;
        machine.dialogs = _dialogs;
        machine.onChanged = [this, r](const BasicLocalVoPtr& picked) {
            setRowMachineType(r, picked ? picked->id : std::nullopt);
        };
        grid->addWidget(new SelectMachineType(machine, table), line, 5);

        if (_structureChange) {
            auto* links = new QWidget(table);
            auto* linkRow = new QHBoxLayout(links);
            linkRow->setContentsMargins(0, 0, 0, 0);
            auto* add = new QPushButton(QStringLiteral("新增"), links);
            add->setObjectName(QStringLiteral("processTemplateAdd-%1").arg(r));
            add->setFlat(true);
            connect(add, &QPushButton::clicked, this, [this, r] { addRowBelow(r); });
            auto* remove = new QPushButton(QStringLiteral("删除"), links);
            remove->setObjectName(QStringLiteral("processTemplateRemove-%1").arg(r));
            remove->setFlat(true);
            connect(remove, &QPushButton::clicked, this, [this, r] { removeRow(r); });
            linkRow->addWidget(add);
            linkRow->addWidget(remove);
            grid->addWidget(links, line, heads.size());
        }
    }
    grid->setRowStretch(static_cast<int>(_rows.size()) + 1, 1);
    scroll->setWidget(table);
    rows->addWidget(scroll, 1);
}

bool AddProcessTemplateDialog::validateForm() {
    if (!MasterDataDialog::validateForm())
        return false;
    process_template_rules::SavePlan plan = process_template_rules::planSave(_rows);
    if (plan.warning) {
        showWarning(*plan.warning);
        return false;
    }
    _rows = std::move(plan.rows);
    JsonArray steps;
    for (const BaseProcessVo& row : _rows)
        steps.append(row.toJson());
    setValue(QStringLiteral("processList"), JsonValue(std::move(steps)));
    rebuildForm();
    return true;
}

JsonValue AddProcessTemplateDialog::saveBody() const {
    return MasterDataDialog::saveBody();
}
