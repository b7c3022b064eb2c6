#include "components/desktop/product/node/node_form/single_process_node_form.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/product/node/node_form/node_form_fields.h"
#include "components/desktop/product/node/node_form/qum_process_columns.h"
#include "components/desktop/product/state/product_view_state.h"
#include "dao/common_dao.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QVBoxLayout>

SingleProcessNodeForm::SingleProcessNodeForm(NodeFormArgs args, Kind kind, QWidget* parent)
    : QWidget(parent), _args(std::move(args)), _kind(kind) {
    setObjectName(kind == Kind::cutting ? QStringLiteral("cuttingNodeForm")
                                        : QStringLiteral("checkNodeForm"));
    _product = _args.viewState ? _args.viewState->curItemVo() : nullptr;
    _priceRight = node_form::hasRight(QStringLiteral("biz_product_price_w"));
    const auto defaultUnit = [] {
        BlocProvider* provider = BlocProvider::instance();
        return provider ? provider->unitBloc().defaultVo()->id : std::nullopt;
    };
    if (_args.node) {
        _node = node_form::copyNode(*_args.node);
    } else if (kind == Kind::cutting) {
        _node = std::make_shared<NodeVo>(QStringLiteral("Cutting"));
        _node->unitId = defaultUnit();
        _node->numable = true;
    } else {
        _node = std::make_shared<NodeVo>(QStringLiteral("Check"));
        const std::shared_ptr<NodeVo> current = _args.viewState ? _args.viewState->curNodeVo() : nullptr;
        if (current)
            _node->partName = current->partName;
        _node->unitId = current && current->unitId ? current->unitId : defaultUnit();
    }
    _variants = node_form::variantMapFromApp(*_node);
    if (_node->nodeProcessList && !_node->nodeProcessList->empty())
        _node->extractSingleProcessFieldsFromProcessList();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    BasicNodeForm::Config config;
    config.product = _product;
    config.node = _node;
    config.variants = &_variants;
    config.addVerb = node_form::addVerb(_args.intent);
    const bool cutting = kind == Kind::cutting;
    config.preSave = [node = _node, cutting] {
        node->syncSingleProcessFieldsToProcessList(cutting, cutting);
    };
    config.saveHandler = _args.onSaved;
    config.maxWidth = 900;
    _frame = new BasicNodeForm(std::move(config), this);
    layout->addWidget(_frame);
    rebuild();
    if (_node->processTemplateId && _node->id)
        startDetached(reload());
}

QCoro::Task<> SingleProcessNodeForm::reload() {
    QPointer<QWidget> self(this);
    const QString path = node_form::selectNodeProcessPath(*_node->processTemplateId, _node->id);
    std::optional<JsonArray> list;
    try {
        auto task = CommonDao::loadList(path);
        list = co_await std::move(task);
    } catch (...) {
        debugPrint(QStringLiteral("node process reload failed: ") + describeError(std::current_exception()));
    }
    if (!node_form::formAlive(self))
        co_return;
    // A reload that lands after the user changed the step's fields would overwrite them.
    const bool apply = list && !_touched;
    if (apply) {
        _node->nodeProcessList = node_form::stepsFromReply(*list, false);
        _node->extractSingleProcessFieldsFromProcessList();
        rebuild();
    }
    Q_EMIT reloaded(apply);
}

void SingleProcessNodeForm::rebuild() {
    _frame->clearValidators();
    const bool cutting = _kind == Kind::cutting;
    node_form_fields::Options options;
    options.labelWidth = cutting ? 120 : 100;
    options.partNameRequired = !cutting;
    options.unitRequired = cutting;
    options.areaLabel = cutting ? QStringLiteral("所属车间") : QStringLiteral("辖区");
    options.areaType = cutting ? QStringLiteral("W") : QString();
    options.areaQuickAdd = true;

    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("nodeFormContent"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 12, 16, 12);

    auto* first = new NodeFormGroup(content);
    first->addPair(node_form_fields::name(_node, options, _frame, nullptr),
                   node_form_fields::picture(_node, options, nullptr));
    first->addPair(node_form_fields::partName(_node, options, _frame, nullptr),
                   node_form_fields::unit(_node, options, _frame, nullptr));
    first->addPair(node_form_fields::managedArea(_node, options, _frame, nullptr),
                   node_form_fields::singleWeight(_node, options, nullptr));
    first->addPair(node_form_fields::timeWeight(_node, options, nullptr),
                   node_form_fields::memo(_node, options, nullptr));
    auto* variants = new NodeVariantSelector(_product, &_variants, options.labelWidth);
    if (variants->isEmptyRow())
        delete variants;
    else
        first->addRow(variants);
    contentLayout->addWidget(first);

    QPointer<SingleProcessNodeForm> self(this);
    const std::shared_ptr<NodeVo> node = _node;
    auto* second = new NodeFormGroup(content);
    SelectMasterDataConfig employeType;
    employeType.value = node->employeTypeId;
    employeType.onChanged = [self, node](const BasicLocalVoPtr& record) {
        node->employeTypeId = record ? record->id : std::nullopt;
        if (self)
            self->touch();
    };
    auto* employePicker = new SelectEmployeType(std::move(employeType));
    employePicker->setObjectName(QStringLiteral("singleEmployeType"));
    DictionaryComboBoxConfig flag;
    flag.type = QStringLiteral("process_required_flag");
    flag.value = node->requiredFlag;
    flag.clearable = true;
    flag.onChanged = [self, node](const std::optional<DictionaryVo>& entry) {
        // A cleared process type is the default "N", never empty.
        node->requiredFlag = entry ? entry->value : QStringLiteral("N");
        if (self)
            self->touch();
    };
    auto* flagBox = new DictionaryComboBox(std::move(flag));
    flagBox->setObjectName(QStringLiteral("singleRequiredFlag"));
    second->addPair(
        nodeFormLabeled(QStringLiteral("员工类型"), employePicker, options.labelWidth, false, nullptr),
        nodeFormLabeled(QStringLiteral("工序类型"), flagBox, options.labelWidth, false, nullptr));
    contentLayout->addWidget(second);

    auto* third = new NodeFormGroup(content);
    third->addRow(new SingleProcessResourceFields(node, node_form::visibleQumFields(), [self] {
        if (self)
            self->touch();
    }));
    contentLayout->addWidget(third);

    if (_priceRight) {
        auto* fourth = new NodeFormGroup(content);
        DictionaryComboBoxConfig wages;
        wages.type = QStringLiteral("basic_item_wagesWay");
        // Shown as "J" while the node has none; the node stays empty until a pick.
        wages.value = node->wagesWay ? node->wagesWay : std::optional<QString>(QStringLiteral("J"));
        wages.clearable = true;
        wages.onChanged = [self, node](const std::optional<DictionaryVo>& entry) {
            node->wagesWay = entry ? std::optional<QString>(entry->value) : std::nullopt;
            if (self)
                self->touch();
        };
        auto* wagesBox = new DictionaryComboBox(std::move(wages));
        wagesBox->setObjectName(QStringLiteral("singleWagesWay"));
        const auto price = [&](const QString& label, std::optional<Decimal> NodeVo::*field,
                               const QString& name) {
            DecimalBoxConfig config;
            config.value = (*node).*field;
            config.precision = 6;
            config.onChanged = [self, node, field](const std::optional<Decimal>& value) {
                (*node).*field = value;
                if (self)
                    self->touch();
            };
            auto* box = new DecimalBox(std::move(config));
            box->setObjectName(name);
            return nodeFormLabeled(label, box, options.labelWidth, false, nullptr);
        };
        fourth->addPair(
            nodeFormLabeled(QStringLiteral("计薪方式"), wagesBox, options.labelWidth, false, nullptr),
            price(QStringLiteral("合格工价"), &NodeVo::unitPrice, QStringLiteral("singleUnitPrice")));
        if (cutting)
            fourth->addPair(price(QStringLiteral("不良工价"), &NodeVo::unacceptedUnitPrice,
                                  QStringLiteral("singleUnacceptedUnitPrice")),
                            price(QStringLiteral("返修工价"), &NodeVo::repairUnitPrice,
                                  QStringLiteral("singleRepairUnitPrice")));
        contentLayout->addWidget(fourth);
    }
    contentLayout->addStretch(1);
    _frame->setContent(content);
}

QWidget* buildCuttingNodeForm(NodeFormArgs args, QWidget* parent) {
    return new SingleProcessNodeForm(std::move(args), SingleProcessNodeForm::Kind::cutting, parent);
}

QWidget* buildCheckNodeForm(NodeFormArgs args, QWidget* parent) {
    return new SingleProcessNodeForm(std::move(args), SingleProcessNodeForm::Kind::check, parent);
}
