#include "components/desktop/product/node/node_form/production_node_form.h"

#include "components/common/product/grouped_reporting.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/form_table.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/product/node/node_form/node_form_fields.h"
#include "components/desktop/product/node/node_form/qum_process_columns.h"
#include "components/desktop/product/state/product_view_state.h"
#include "dao/common_dao.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "model/dispatch/process_groups.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QStringList& productionNodeFormHeaders() {
    static const QStringList headers{
        QStringLiteral("工序组"),   QStringLiteral("工序名称"), QStringLiteral("工序参数"),
        QStringLiteral("工序类型"), QStringLiteral("员工类型"), QStringLiteral("设备类型"),
        QStringLiteral("计薪方式"), QStringLiteral("合格工价"), QStringLiteral("加工时长"),
        QStringLiteral("不良工价"), QStringLiteral("返修工价")};
    return headers;
}

NodeProcessVo& productionNodeFormOverride(BaseProcessVo& step) {
    if (!step.nodeProcess)
        step.nodeProcess = std::make_shared<NodeProcessVo>();
    return *step.nodeProcess;
}

// A dictionary code: the step's own value or none clears the override, another value is kept.
void productionNodeFormWriteCode(BaseProcessVo& step, std::optional<QString> BaseProcessVo::*field,
                                 const std::optional<QString>& value) {
    if (!value || value == step.*field) {
        if (step.nodeProcess)
            (*step.nodeProcess).*field = std::nullopt;
        return;
    }
    productionNodeFormOverride(step).*field = value;
}

void productionNodeFormWriteDecimal(BaseProcessVo& step, std::optional<Decimal> BaseProcessVo::*field,
                                    const std::optional<Decimal>& value) {
    if (!value) {
        if (step.nodeProcess)
            (*step.nodeProcess).*field = std::nullopt;
        return;
    }
    productionNodeFormOverride(step).*field = value;
}

// The process read's failure when the reply holds no list.
QString productionNodeFormIncomplete() {
    return QStringLiteral("工序响应不完整");
}

}  // namespace

ProductionNodeForm::ProductionNodeForm(NodeFormArgs args, Kind kind, QWidget* parent)
    : QWidget(parent), _args(std::move(args)), _kind(kind) {
    setObjectName(kind == Kind::production ? QStringLiteral("productionNodeForm")
                                           : QStringLiteral("assembleNodeForm"));
    _product = _args.viewState ? _args.viewState->curItemVo() : nullptr;
    if (_args.node) {
        _node = node_form::copyNode(*_args.node);
    } else {
        _node = std::make_shared<NodeVo>(kind == Kind::production ? QStringLiteral("Production")
                                                                  : QStringLiteral("Assemble"));
        const std::shared_ptr<NodeVo> current = _args.viewState ? _args.viewState->curNodeVo() : nullptr;
        if (kind == Kind::production && current)
            _node->partName = current->partName;
        if (current && current->unitId)
            _node->unitId = current->unitId;
        else if (BlocProvider* provider = BlocProvider::instance())
            _node->unitId = provider->unitBloc().defaultVo()->id;
        if (kind == Kind::assemble) {
            _node->assemble = true;
            _node->numable = true;
        }
    }
    _variants = node_form::variantMapFromApp(*_node);
    if (_node->nodeProcessList) {
        NodeFormSteps copies;
        for (const auto& step : *_node->nodeProcessList) {
            if (step)
                copies.push_back(step->copyStrict());
        }
        _steps = std::move(copies);
    }
    _priceRight = node_form::hasRight(QStringLiteral("biz_product_price_w"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    BasicNodeForm::Config config;
    config.product = _product;
    config.node = _node;
    config.variants = &_variants;
    config.addVerb = node_form::addVerb(_args.intent);
    config.preSave = [this] {
        if (_steps)
            _node->nodeProcessList = *_steps;
        else
            _node->nodeProcessList.reset();
    };
    config.saveHandler = [this](std::shared_ptr<NodeVo> node) { return handleSave(std::move(node)); };
    config.maxWidth = QumProcessColumns::fromApp().dialogWidth();
    _frame = new BasicNodeForm(std::move(config), this);
    layout->addWidget(_frame);

    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("nodeFormContent"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 12, 16, 12);
    contentLayout->addWidget(buildFields(content));
    contentLayout->addWidget(buildTemplateRow(content));
    _processArea = new QWidget(content);
    _processArea->setObjectName(QStringLiteral("nodeFormProcessArea"));
    _processLayout = new QVBoxLayout(_processArea);
    _processLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(_processArea);
    contentLayout->addStretch(1);
    _frame->setContent(content);
    rebuildProcessArea();

    if (BlocProvider* provider = BlocProvider::instance()) {
        // The tenant's visible fields may change while the dialog is open.
        connect(&provider->userDetailBLoC(), &SingleValBLoCBase::changed, this, [this] {
            _frame->setMaxWidth(QumProcessColumns::fromApp().dialogWidth());
            refreshTemplateRow();
            rebuildProcessArea();
        });
    }
    startDetached(refreshProcess());
}

ProductionNodeForm::~ProductionNodeForm() = default;

QWidget* ProductionNodeForm::buildFields(QWidget* parent) {
    node_form_fields::Options options;
    options.labelWidth = 100;
    options.onNameChanged = [this] {
        const bool shown = _steps && std::any_of(_steps->begin(), _steps->end(), [](const auto& step) {
                               return !node_form::shownValue(*step, &BaseProcessVo::name);
                           });
        if (shown && !_loading)
            rebuildProcessArea();
    };
    if (_kind == Kind::assemble) {
        options.partNameRequired = true;
        options.areaLabel = QStringLiteral("辖区");
        options.areaType = QString();
        options.areaQuickAdd = true;
    }
    auto* group = new NodeFormGroup(parent);
    group->addPair(node_form_fields::name(_node, options, _frame, nullptr),
                   node_form_fields::picture(_node, options, nullptr));
    group->addPair(node_form_fields::partName(_node, options, _frame, nullptr),
                   node_form_fields::unit(_node, options, _frame, nullptr));
    group->addPair(node_form_fields::managedArea(_node, options, _frame, nullptr),
                   node_form_fields::singleWeight(_node, options, nullptr));
    group->addPair(node_form_fields::timeWeight(_node, options, nullptr),
                   node_form_fields::memo(_node, options, nullptr));
    auto* variants = new NodeVariantSelector(_product, &_variants, options.labelWidth);
    if (variants->isEmptyRow())
        delete variants;
    else
        group->addRow(variants);
    return group;
}

QWidget* ProductionNodeForm::buildTemplateRow(QWidget* parent) {
    auto* group = new NodeFormGroup(parent);
    auto* row = new QWidget();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    SelectMasterDataConfig config;
    config.value = _node->processTemplateId;
    config.onChanged = [this](const BasicLocalVoPtr& record) {
        chooseTemplate(record ? record->id : std::nullopt);
    };
    _templatePicker = new SelectProcessTemplate(std::move(config));
    _templatePicker->setObjectName(QStringLiteral("nodeFormProcessTemplate"));
    auto* labeled = nodeFormLabeled(QStringLiteral("工艺模板"), _templatePicker, 100, false, row);
    h->addWidget(labeled, 1);
    _restore = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral(" 还原"), row);
    _restore->setObjectName(QStringLiteral("nodeFormRestore"));
    _restore->setFlat(true);
    _restore->setStyleSheet(QStringLiteral("color:#3780F4;"));
    connect(_restore, &QPushButton::clicked, this, [this] { startDetached(refreshProcess(true)); });
    h->addWidget(_restore, 0, Qt::AlignTop);
    _restore->setFixedHeight(34);
    _hiddenInfoHost = new QWidget(row);
    auto* hostLayout = new QHBoxLayout(_hiddenInfoHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    h->addWidget(_hiddenInfoHost, 0, Qt::AlignTop);
    // The template row takes the left half of the dialog.
    auto* half = new QWidget();
    auto* halfLayout = new QHBoxLayout(half);
    halfLayout->setContentsMargins(0, 0, 0, 0);
    halfLayout->addWidget(row, 1);
    halfLayout->addStretch(1);
    group->addRow(half);
    refreshTemplateRow();
    return group;
}

void ProductionNodeForm::refreshTemplateRow() {
    if (!_restore)
        return;
    _restore->setVisible(_node->processTemplateId.has_value());
    const auto children = _hiddenInfoHost->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        delete child;
    if (QWidget* info =
            QumProcessColumns::fromApp().hiddenInfo(_steps.value_or(NodeFormSteps()), _hiddenInfoHost))
        _hiddenInfoHost->layout()->addWidget(info);
}

void ProductionNodeForm::chooseTemplate(const std::optional<QString>& templateId) {
    if (_loading) {
        // The read in flight decides; the picker shows the template it reads.
        SelectMasterDataConfig config;
        config.value = _node->processTemplateId;
        config.onChanged = [this](const BasicLocalVoPtr& record) {
            chooseTemplate(record ? record->id : std::nullopt);
        };
        _templatePicker->setConfig(std::move(config));
        return;
    }
    _node->processTemplateId = templateId;
    _failed = false;
    if (!templateId) {
        _steps.reset();
        _empty = true;
        refreshTemplateRow();
        rebuildProcessArea();
        return;
    }
    refreshTemplateRow();
    startDetached(refreshProcess());
}

QCoro::Task<> ProductionNodeForm::refreshProcess(bool onlyBase) {
    if (!_node->processTemplateId || _loading)
        co_return;
    _loading = true;
    _failed = false;
    rebuildProcessArea();
    QPointer<QWidget> self(this);
    const QString path = node_form::selectNodeProcessPath(*_node->processTemplateId, _node->id);
    std::optional<NodeFormSteps> read;
    std::exception_ptr failure;
    try {
        auto task = CommonDao::loadList(path);
        std::optional<JsonArray> list = co_await std::move(task);
        if (!list)
            throw StateError(productionNodeFormIncomplete());
        // Users without the price right cannot set prices again: a restore keeps them.
        read = node_form::stepsFromReply(*list, onlyBase, !_priceRight);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!node_form::formAlive(self))
        co_return;
    if (failure) {
        debugPrint(QStringLiteral("node process read failed: ") + describeError(failure));
        _failed = true;
    } else {
        _empty = read->empty();
        _steps = std::move(read);
    }
    _loading = false;
    refreshTemplateRow();
    rebuildProcessArea();
    Q_EMIT processRead();
}

void ProductionNodeForm::rebuildProcessArea() {
    while (QLayoutItem* item = _processLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const QumProcessColumns columns = QumProcessColumns::fromApp();
    if (_steps && !_steps->empty()) {
        auto* stack = new QWidget(_processArea);
        stack->setObjectName(QStringLiteral("nodeFormProcessStack"));
        auto* stackLayout = new QGridLayout(stack);
        stackLayout->setContentsMargins(0, 0, 0, 26);
        FormTable<BaseProcessVo>::Config config;
        config.columns = columns.columns(productionNodeFormHeaders());
        config.btnCtrl = BtnCtrl::none();
        auto rows = std::make_shared<QList<std::shared_ptr<BaseProcessVo>>>();
        for (const auto& step : *_steps)
            rows->append(step);
        config.rows = rows;
        const QScreen* screen = QGuiApplication::primaryScreen();
        config.options.maxHeight = 0.3 * (screen ? screen->availableGeometry().height() : 1072);
        config.options.fitWidth = false;
        config.rowBuilder = [this](QWidget* parent, const std::shared_ptr<BaseProcessVo>& step, int index) {
            return buildRow(parent, step, index);
        };
        auto* table = new FormTable<BaseProcessVo>(std::move(config), stack);
        table->setObjectName(QStringLiteral("nodeFormProcessTable"));
        table->setMinimumHeight(120);
        stackLayout->addWidget(table, 0, 0);
        if (_loading) {
            auto* cover = new QLabel(stack);
            cover->setObjectName(QStringLiteral("nodeFormProcessCover"));
            cover->setAlignment(Qt::AlignCenter);
            cover->setText(QStringLiteral("⟳"));
            cover->setStyleSheet(
                _kind == Kind::production
                    ? QStringLiteral("background: rgba(255,255,255,153); font-size:28px; color:#3780F4;")
                    : QStringLiteral("background: white; font-size:28px; color:#3780F4;"));
            stackLayout->addWidget(cover, 0, 0);
        }
        _processLayout->addWidget(stack);
    }
    if (_failed) {
        auto* row = new QWidget(_processArea);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel(QStringLiteral("工序读取未完成，已保留输入和已有行。"), row);
        text->setObjectName(QStringLiteral("nodeFormReadFailed"));
        text->setStyleSheet(QStringLiteral("color:#A80000;"));
        auto* retry = new QPushButton(QStringLiteral("重新读取工序"), row);
        retry->setObjectName(QStringLiteral("nodeFormRetryRead"));
        retry->setFlat(true);
        retry->setStyleSheet(QStringLiteral("color:#3780F4;"));
        retry->setEnabled(!_loading);
        connect(retry, &QPushButton::clicked, this, [this] { startDetached(refreshProcess()); });
        h->addWidget(text);
        h->addWidget(retry);
        h->addStretch(1);
        _processLayout->addWidget(row);
    } else if ((!_steps || _steps->empty()) && _empty) {
        auto* none = new QLabel(QStringLiteral("无数据"), _processArea);
        none->setObjectName(QStringLiteral("nodeFormNoData"));
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color:#8A8886; padding:16px;"));
        _processLayout->addWidget(none);
    } else if ((!_steps || _steps->empty()) && _loading) {
        auto* ring = new QLabel(QStringLiteral("⟳"), _processArea);
        ring->setObjectName(QStringLiteral("nodeFormProcessLoading"));
        ring->setAlignment(Qt::AlignCenter);
        ring->setStyleSheet(QStringLiteral("font-size:28px; color:#3780F4;"));
        _processLayout->addWidget(ring);
    }
}

QList<QWidget*> ProductionNodeForm::buildRow(QWidget* parent, const std::shared_ptr<BaseProcessVo>& step,
                                             int index) {
    const NodeFormSteps steps = _steps.value_or(NodeFormSteps());
    QList<QWidget*> cells;
    cells.append(FormTextTd::text(ProcessGroupRules::isFirstProcessInGroup(steps, index)
                                      ? ProcessGroups::processGroupLabel(step->groupNo)
                                      : QString(),
                                  parent));
    auto name = node_form::shownValue(*step, &BaseProcessVo::name);
    if (!name)
        name = _node->name;
    auto* nameCell = FormTextTd::text(name.value_or(QString()), parent);
    if (auto* label = nameCell->findChild<QLabel*>()) {
        label->setWordWrap(true);
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2);
    }
    cells.append(nameCell);

    TextInputConfig memo;
    memo.value = node_form::shownValue(*step, &BaseProcessVo::memo).value_or(QString());
    memo.onChanged = [step](const QString& text) {
        if (!text.isEmpty())
            productionNodeFormOverride(*step).memo = text;
        else if (step->nodeProcess)
            step->nodeProcess->memo = std::nullopt;
    };
    auto* memoInput = new TextInput(std::move(memo));
    memoInput->setObjectName(QStringLiteral("processMemo"));
    cells.append(new FormInputTd(memoInput, false, parent));

    const auto codeCombo = [&](const QString& type, std::optional<QString> BaseProcessVo::*field,
                               const QString& objectName) {
        DictionaryComboBoxConfig config;
        config.type = type;
        config.value = node_form::shownValue(*step, field);
        config.clearable = true;
        config.onChanged = [step, field](const std::optional<DictionaryVo>& entry) {
            productionNodeFormWriteCode(*step, field,
                                        entry ? std::optional<QString>(entry->value) : std::nullopt);
        };
        auto* combo = new DictionaryComboBox(std::move(config));
        combo->setObjectName(objectName);
        return new FormInputTd(combo, false, parent);
    };
    cells.append(codeCombo(QStringLiteral("process_required_flag"), &BaseProcessVo::requiredFlag,
                           QStringLiteral("processRequiredFlag")));

    QPointer<ProductionNodeForm> self(this);
    const auto groupPicker = [&](bool machine) {
        SelectMasterDataConfig config;
        config.value = node_form::shownValue(
            *step, machine ? &BaseProcessVo::machineTypeId : &BaseProcessVo::employeTypeId);
        config.onChanged = [self, step, machine](const BasicLocalVoPtr& record) {
            if (!self || !self->_steps)
                return;
            const std::optional<QString> id = record ? record->id : std::nullopt;
            if (machine)
                ProcessGroupRules::changeGroupMachineType(*self->_steps, *step, id, true);
            else
                ProcessGroupRules::changeGroupEmployeeType(*self->_steps, *step, id, true);
            // The other rows of the group show the new type.
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self)
                        self->rebuildProcessArea();
                },
                Qt::QueuedConnection);
        };
        QWidget* picker = machine ? static_cast<QWidget*>(new SelectMachineType(std::move(config)))
                                  : static_cast<QWidget*>(new SelectEmployeType(std::move(config)));
        picker->setObjectName(machine ? QStringLiteral("processMachineType")
                                      : QStringLiteral("processEmployeType"));
        return new FormInputTd(picker, false, parent);
    };
    cells.append(groupPicker(false));
    cells.append(groupPicker(true));
    cells.append(codeCombo(QStringLiteral("basic_item_wagesWay"), &BaseProcessVo::wagesWay,
                           QStringLiteral("processWagesWay")));

    QPointer<DecimalBox> repairBox;
    const auto decimalCell = [&](std::optional<Decimal> BaseProcessVo::*field, int precision,
                                 const QString& objectName, bool price,
                                 std::function<void()> after) -> QWidget* {
        if (price && !_priceRight) {
            auto* text = FormTextTd::text(QStringLiteral("无权限"), parent);
            text->setObjectName(objectName + QStringLiteral("NoRight"));
            return text;
        }
        DecimalBoxConfig config;
        config.value = node_form::shownValue(*step, field);
        config.precision = precision;
        config.onChanged = [step, field, after = std::move(after)](const std::optional<Decimal>& value) {
            productionNodeFormWriteDecimal(*step, field, value);
            if (after)
                after();
        };
        auto* box = new DecimalBox(std::move(config));
        box->setObjectName(objectName);
        return new FormInputTd(box, false, parent);
    };
    cells.append(decimalCell(&BaseProcessVo::unitPrice, 6, QStringLiteral("processUnitPrice"), true, {}));
    cells.append(
        decimalCell(&BaseProcessVo::baseDuration, 4, QStringLiteral("processBaseDuration"), false, {}));
    auto repairHolder = std::make_shared<QPointer<DecimalBox>>();
    cells.append(decimalCell(&BaseProcessVo::unacceptedUnitPrice, _kind == Kind::assemble ? 4 : 6,
                             QStringLiteral("processUnacceptedUnitPrice"), true, [step, repairHolder] {
                                 if (DecimalBox* box = repairHolder->data()) {
                                     DecimalBoxConfig c = box->config();
                                     c.placeholder = node_form::repairUnitPricePlaceholder(step->nodeProcess);
                                     box->setConfig(c);
                                 }
                             }));
    QWidget* repairCell =
        decimalCell(&BaseProcessVo::repairUnitPrice, 6, QStringLiteral("processRepairUnitPrice"), true, {});
    if (auto* td = qobject_cast<FormInputTd*>(repairCell)) {
        auto* box = static_cast<DecimalBox*>(td->child());
        DecimalBoxConfig c = box->config();
        c.placeholder = node_form::repairUnitPricePlaceholder(step->nodeProcess);
        box->setConfig(c);
        *repairHolder = box;
    }
    cells.append(repairCell);

    const QumProcessColumns columns = QumProcessColumns::fromApp();
    cells.append(columns.cells(
        steps, step, index,
        [self] {
            if (self)
                self->refreshTemplateRow();
        },
        parent));
    return cells;
}

QCoro::Task<bool> ProductionNodeForm::handleSave(std::shared_ptr<NodeVo> node) {
    // Steps still loading or a failed read would save a route the user never saw.
    if (_loading || _failed || !_args.onSaved)
        co_return false;
    auto task = _args.onSaved(std::move(node));
    const bool stored = co_await std::move(task);
    co_return stored;
}
