#include "components/desktop/product/node/node_form/qum_process_columns.h"

#include "components/common/product/grouped_reporting.h"
#include "components/desktop/basic/select_local.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "model/basic/local/tooling_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/info_utils.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>

namespace {

VMComboBox* qumColumnsCombo(QList<VMComboBoxItem> items, int value,
                            std::function<void(std::optional<int>)> onPicked, QWidget* parent) {
    VMComboBoxConfig config;
    config.items = std::move(items);
    config.value = QVariant(value);
    config.isExpanded = true;
    config.onChanged = [onPicked = std::move(onPicked)](const std::optional<QVariant>& v) {
        onPicked(v ? std::optional<int>(v->toInt()) : std::nullopt);
    };
    return new VMComboBox(std::move(config), parent);
}

std::shared_ptr<NodeProcessVo> qumColumnsOverride(const std::shared_ptr<BaseProcessVo>& step) {
    return step->nodeProcess;
}

QWidget* qumColumnsBatchEditor(const NodeFormSteps& steps, const std::shared_ptr<BaseProcessVo>& step,
                               double scale, const std::function<void()>& onChange, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const auto o = qumColumnsOverride(step);
    DecimalBoxConfig quantity;
    quantity.value = o ? o->batchQuantity : std::nullopt;
    quantity.precision = 18;
    quantity.placeholder = QStringLiteral("未配置");
    quantity.onChanged = [steps, step, onChange](const std::optional<Decimal>& value) {
        node_form::writeGroupOverrides(steps, *step, [&](NodeProcessVo& each) {
            each.batchQuantity = value;
            if (!value)
                each.batchUnitId = std::nullopt;
        });
        onChange();
    };
    auto* number = new DecimalBox(std::move(quantity), box);
    number->setObjectName(QStringLiteral("qumBatchQuantity"));
    number->setFixedWidth(static_cast<int>(100 * scale));
    layout->addWidget(number);
    LocalUnitBloc* units = BlocProvider::instance() ? &BlocProvider::instance()->unitBloc() : nullptr;
    auto config = std::make_shared<SelectLocalConfig>();
    config->localBLoC = units;
    config->value = o ? o->batchUnitId : std::nullopt;
    config->placeholder = QStringLiteral("单位");
    auto* picker = new SelectLocal(*config, box);
    picker->setObjectName(QStringLiteral("qumBatchUnit"));
    QPointer<SelectLocal> guard(picker);
    QPointer<DecimalBox> numberGuard(number);
    config->onChanged = [steps, step, onChange, units, guard, numberGuard,
                         config](const BasicLocalVoPtr& unit) {
        if (!units)
            return;
        const std::optional<QString> unitId = unit ? unit->id : std::nullopt;
        const auto result = node_form::changeBatchUnit(steps, *step, unitId, *units);
        if (result == node_form::BatchUnitChange::refused) {
            InfoUtils::warning(node_form::kBatchUnitWarning);
        }
        const auto o = step->nodeProcess;
        SelectLocalConfig shown = *config;
        shown.value = o ? o->batchUnitId : std::nullopt;
        if (guard)
            guard->setConfig(shown);
        if (numberGuard) {
            DecimalBoxConfig c = numberGuard->config();
            c.value = o ? o->batchQuantity : std::nullopt;
            numberGuard->setConfig(c);
        }
        onChange();
    };
    picker->setConfig(*config);
    layout->addWidget(picker, 1);
    return box;
}

QWidget* qumColumnsToolingEditor(const NodeFormSteps& steps, const std::shared_ptr<BaseProcessVo>& step,
                                 const std::function<void()>& onChange, QWidget* parent) {
    SelectMasterDataConfig config;
    QStringList ids;
    if (const auto o = qumColumnsOverride(step); o && o->toolingCandidates) {
        for (const ToolingVo& tooling : *o->toolingCandidates) {
            if (tooling.id)
                ids.append(*tooling.id);
        }
    }
    config.values = ids;
    config.onMultiChanged = [steps, step, onChange](const QList<BasicLocalVoPtr>& chosen) {
        std::vector<ToolingVo> candidates;
        for (const auto& record : chosen) {
            if (!record || !record->id)
                continue;
            ToolingVo tooling;
            tooling.id = record->id;
            candidates.push_back(std::move(tooling));
        }
        node_form::writeGroupOverrides(steps, *step,
                                       [&](NodeProcessVo& o) { o.toolingCandidates = candidates; });
        onChange();
    };
    auto* picker = new SelectTooling(std::move(config), parent);
    picker->setObjectName(QStringLiteral("qumToolingCandidates"));
    return picker;
}

QWidget* qumColumnsCountEditor(const NodeFormSteps& steps, const std::shared_ptr<BaseProcessVo>& step,
                               std::optional<Decimal> min, const std::function<void()>& onChange,
                               QWidget* parent) {
    DecimalBoxConfig config;
    const auto o = qumColumnsOverride(step);
    if (o && o->toolingCount)
        config.value = Decimal(*o->toolingCount);
    config.precision = 0;
    config.min = min;
    config.placeholder = QStringLiteral("默认 1");
    config.onChanged = [steps, step, onChange](const std::optional<Decimal>& value) {
        node_form::writeGroupOverrides(steps, *step, [&](NodeProcessVo& each) {
            each.toolingCount = value ? std::optional<qint64>(value->toInt()) : std::nullopt;
        });
        onChange();
    };
    auto* box = new DecimalBox(std::move(config), parent);
    box->setObjectName(QStringLiteral("qumToolingCount"));
    return box;
}

}  // namespace

QumProcessColumns::QumProcessColumns(std::vector<QumProcessField> visible, double scale)
    : _visible(std::move(visible)), _scale(std::max(1.0, scale)) {}

QumProcessColumns QumProcessColumns::fromApp() {
    return QumProcessColumns(node_form::visibleQumFields(), 1);
}

QList<TableColumn> QumProcessColumns::columns(const QStringList& baseHeaders) const {
    QList<TableColumn> out;
    const auto& widths = node_form::baseColumnWidths();
    for (size_t i = 0; i < widths.size(); ++i)
        out.append(TableColumn{ColumnWidth::fixed(widths[i] * _scale), QString(),
                               i < size_t(baseHeaders.size()) ? baseHeaders[int(i)] : QString()});
    for (QumProcessField field : _visible) {
        const auto column = node_form::qumFieldColumn(field);
        out.append(TableColumn{ColumnWidth::fixed(column.width * _scale), qumProcessFields().name(field),
                               column.header});
    }
    return out;
}

double QumProcessColumns::dialogWidth() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double screenWidth = screen ? screen->availableGeometry().width() : 1904;
    // The dialog's padding (24 each side) and body padding (0).
    return node_form::dialogWidth(tableWidth(), screenWidth, 48, screenWidth / 1904);
}

QWidget* QumProcessColumns::editor(QumProcessField field, const NodeFormSteps& steps,
                                   const std::shared_ptr<BaseProcessVo>& step, double scale,
                                   const std::function<void()>& onChange, QWidget* parent) {
    const auto o = step->nodeProcess;
    QWidget* widget = nullptr;
    switch (field) {
        case QumProcessField::machineRequired:
            widget = qumColumnsCombo(
                {{0, QStringLiteral("未确认")},
                 {1, QStringLiteral("需要设备")},
                 {2, QStringLiteral("不需要设备")}},
                node_form::machineRequiredCode(o ? o->machineRequired : std::nullopt),
                [steps, step, onChange](std::optional<int> code) {
                    node_form::writeGroupOverrides(steps, *step, [&](NodeProcessVo& each) {
                        each.machineRequired = node_form::machineRequiredFromCode(code);
                    });
                    onChange();
                },
                parent);
            break;
        case QumProcessField::processingEmployeeConstrained:
            widget = qumColumnsCombo(
                {{1, QStringLiteral("约束加工员工")}, {2, QStringLiteral("不约束加工员工")}},
                node_form::employeeConstrainedCode(o ? o->processingEmployeeConstrained : std::nullopt),
                [steps, step, onChange](std::optional<int> code) {
                    node_form::writeGroupOverrides(steps, *step, [&](NodeProcessVo& each) {
                        each.processingEmployeeConstrained = node_form::employeeConstrainedFromCode(code);
                    });
                    onChange();
                },
                parent);
            break;
        case QumProcessField::batchQuantity:
            widget = qumColumnsBatchEditor(steps, step, scale, onChange, parent);
            break;
        case QumProcessField::allowPartialBatch:
            widget = qumColumnsCombo(
                {{1, QStringLiteral("允许")}, {2, QStringLiteral("不允许")}},
                node_form::partialBatchCode(o ? o->allowPartialBatch : std::nullopt),
                [steps, step, onChange](std::optional<int> code) {
                    node_form::writeGroupOverrides(steps, *step, [&](NodeProcessVo& each) {
                        each.allowPartialBatch = node_form::partialBatchFromCode(code);
                    });
                    onChange();
                },
                parent);
            break;
        case QumProcessField::toolingCandidates:
            widget = qumColumnsToolingEditor(steps, step, onChange, parent);
            break;
        case QumProcessField::toolingCount:
            widget = qumColumnsCountEditor(steps, step, std::nullopt, onChange, parent);
            break;
    }
    if (widget && widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("qum-") + qumProcessFields().name(field));
    return widget;
}

QList<QWidget*> QumProcessColumns::cells(const NodeFormSteps& steps,
                                         const std::shared_ptr<BaseProcessVo>& step, int index,
                                         const std::function<void()>& onChange, QWidget* parent) const {
    QList<QWidget*> out;
    const bool first = ProcessGroupRules::isFirstProcessInGroup(steps, index);
    for (QumProcessField field : _visible) {
        if (!first) {
            auto* same = FormTextTd::text(QStringLiteral("同组"), parent);
            same->setObjectName(QStringLiteral("qumSameGroup"));
            out.append(same);
            continue;
        }
        QWidget* edit = editor(field, steps, step, _scale, onChange, nullptr);
        // Each editor keeps its own input state under its step's key.
        const QString key = QStringLiteral("qum-") + qumProcessFields().name(field) + QStringLiteral("-") +
                            step->id.value_or(QString::number(index));
        edit->setProperty("qumKey", key);
        out.append(new FormInputTd(edit, false, parent));
    }
    return out;
}

QWidget* QumProcessColumns::hiddenInfo(const NodeFormSteps& steps, QWidget* parent) const {
    const QString text = node_form::hiddenInfoText(node_form::hiddenConfiguredFields(steps, _visible));
    if (text.isNull())
        return nullptr;
    auto* icon = new QLabel(parent);
    icon->setObjectName(QStringLiteral("qumHiddenInfo"));
    const int size = static_cast<int>(16 * _scale);
    icon->setPixmap(icon->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size, size));
    icon->setToolTip(text);
    return icon;
}

std::shared_ptr<BaseProcessVo> SingleProcessResourceFields::ensureFirstStep(NodeVo& node) {
    if (!node.nodeProcessList)
        node.nodeProcessList.emplace();
    if (node.nodeProcessList->empty())
        node.nodeProcessList->push_back(std::make_shared<BaseProcessVo>());
    if (!node.nodeProcessList->front())
        node.nodeProcessList->front() = std::make_shared<BaseProcessVo>();
    return node.nodeProcessList->front();
}

SingleProcessResourceFields::SingleProcessResourceFields(std::shared_ptr<NodeVo> node,
                                                         std::vector<QumProcessField> visible,
                                                         std::function<void()> onChange, QWidget* parent)
    : QWidget(parent), _node(std::move(node)) {
    setObjectName(QStringLiteral("singleProcessResourceFields"));
    const std::shared_ptr<BaseProcessVo> step = ensureFirstStep(*_node);
    const NodeFormSteps steps{step};
    const auto shows = [&](QumProcessField f) {
        return std::find(visible.begin(), visible.end(), f) != visible.end();
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto pair = [this, layout](QWidget* left, QWidget* right) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        for (QWidget* half : {left, right}) {
            if (half) {
                half->setParent(row);
                h->addWidget(half, 1);
            } else {
                h->addStretch(1);
            }
        }
        layout->addWidget(row);
    };
    if (shows(QumProcessField::processingEmployeeConstrained))
        pair(nodeFormLabeled(QStringLiteral("加工时约束员工"),
                             QumProcessColumns::editor(QumProcessField::processingEmployeeConstrained, steps,
                                                       step, 1, onChange, nullptr),
                             120, false, nullptr),
             nullptr);
    QWidget* machineRequired =
        shows(QumProcessField::machineRequired)
            ? nodeFormLabeled(QStringLiteral("是否需要设备"),
                              QumProcessColumns::editor(QumProcessField::machineRequired, steps, step, 1,
                                                        onChange, nullptr),
                              120, false, nullptr)
            : nullptr;
    SelectMasterDataConfig machineType;
    machineType.value = step->nodeProcess && step->nodeProcess->machineTypeId
                            ? step->nodeProcess->machineTypeId
                            : step->machineTypeId;
    machineType.onChanged = [step, onChange](const BasicLocalVoPtr& record) {
        if (!step->nodeProcess)
            step->nodeProcess = std::make_shared<NodeProcessVo>();
        step->nodeProcess->machineTypeId = record ? record->id : std::nullopt;
        onChange();
    };
    auto* machinePicker = new SelectMachineType(std::move(machineType));
    machinePicker->setObjectName(QStringLiteral("resourceMachineType"));
    pair(machineRequired, nodeFormLabeled(QStringLiteral("设备类型"), machinePicker, 120, false, nullptr));
    if (shows(QumProcessField::toolingCandidates) || shows(QumProcessField::toolingCount)) {
        QWidget* tooling = shows(QumProcessField::toolingCandidates)
                               ? nodeFormLabeled(QStringLiteral("工装类型"),
                                                 QumProcessColumns::editor(QumProcessField::toolingCandidates,
                                                                           steps, step, 1, onChange, nullptr),
                                                 120, false, nullptr)
                               : nullptr;
        QWidget* count = nullptr;
        if (shows(QumProcessField::toolingCount)) {
            auto* box = qumColumnsCountEditor(steps, step, Decimal(1), onChange, nullptr);
            count = nodeFormLabeled(QStringLiteral("工装数量"), box, 120, false, nullptr);
        }
        pair(tooling, count);
    }
}
