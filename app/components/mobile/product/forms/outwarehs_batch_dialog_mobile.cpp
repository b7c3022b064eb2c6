#include "components/mobile/product/forms/outwarehs_batch_dialog_mobile.h"

#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/product/forms/flow_form_layout.h"
#include "components/desktop/product/forms/flow_form_save.h"
#include "components/desktop/product/forms/flow_form_steps.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/desktop/product/tag/biz_tag_binder_logic.h"
#include "components/mobile/common/form/base_local_select.h"
#include "components/mobile/common/form/batch/select_stock_batch_mobile.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/form/task/save_confirmations.h"
#include "components/mobile/common/form/vm_date_picker_mobile.h"
#include "components/mobile/product/forms/flow_form_mobile_frame.h"
#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "components/mobile/product/tag/biz_tag_binder_mobile.h"
#include "components/mobile/product/tag/biz_tag_stock_bind_page_mobile.h"
#include "dao/common_dao.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/date_format_utils.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

bool outwarehsBatchMobileHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

}  // namespace

OutwarehsBatchDialogMobile::OutwarehsBatchDialogMobile(PickingFormInputs inputs, AppClock& clock, QWidget* parent)
    : QWidget(parent)
    , _s(std::make_unique<PickingSession>(std::move(inputs), DateFormatUtils::formatToDate(clock.now()), this,
                                          [this] { return shown(); }))
    , _clock(clock)
    , _rebuild(std::make_unique<FlowFormFrameCoalescer>(this)) {
    setObjectName(QStringLiteral("outwarehsBatchDialogMobile"));
    QPointer<OutwarehsBatchDialogMobile> self(this);
    const FlowFormMobileFrame frame =
        buildFlowFormMobileFrameOf(this, QStringLiteral("outwarehsBatchMobile"), FlowFormSteps::allocTypeTitle(_s->allocType()),
                                   !outwarehsBatchMobileHasText(_s->inputs().taskId), _s->isReturn());
    _title = frame.title;
    _switch = frame.returnSwitch;
    _content = frame.content;
    _body = frame.body;

    connect(_s.get(), &PickingSession::changed, this, [this] { refresh(); });
    connect(_s.get(), &PickingSession::rowsRebuilt, this, [this] { rebuild(); });
    BizTagStockBindPageMobile::Services services = BizTagStockBindPageMobile::Services::fromApp(this);
    _s->listenForCards(services.scanHub, QStringLiteral("outwarehs_batch_dialog_mobile"),
                       [self] { return self && self->isVisible(); });
    rebuild();
    _s->start();
}

OutwarehsBatchDialogMobile::~OutwarehsBatchDialogMobile() {
    flowFormReleaseFocus(this);
    _closed = true;
    // The panels go before the controllers they work on.
    for (BizTagBinderMobile* binder : _binders)
        delete binder;
    _binders.clear();
}

OutwarehsBatchDialogMobile::Shape OutwarehsBatchDialogMobile::shape() const {
    QString weights;
    for (const std::shared_ptr<StockAllocationVo>& line : _s->rows())
        weights += _s->units().getUnitType(line->unitId) == QStringLiteral("W") ? u'W' : u'-';
    return {_s->isReturn(), static_cast<int>(_s->rows().size()), weights, _s->partnerId().value_or(QString())};
}

void OutwarehsBatchDialogMobile::refresh() {
    if (!(shape() == _shown)) {
        QPointer<OutwarehsBatchDialogMobile> self(this);
        _rebuild->schedule([self] {
            if (self)
                self->rebuild();
        });
        return;
    }
    for (int r = 0; r < _quantities.size() && r < static_cast<int>(_s->rows().size()); ++r) {
        const StockAllocationVo& line = *_s->rows()[static_cast<std::size_t>(r)];
        const std::shared_ptr<StockVo>& material = _s->children()[static_cast<std::size_t>(r)];
        InputUnitNumberConfig config;
        config.amount = line.number;
        config.unitId = line.unitId;
        config.compareUnitId = material ? material->unitId : std::nullopt;
        config.chainUnitId = config.compareUnitId;
        config.onChanged = [this, r](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
            _s->rowQuantityChanged(r, amount, unitId);
        };
        _quantities[r]->setConfig(std::move(config));
    }
    for (int r = 0; r < _binders.size(); ++r) {
        BizTagBinderOptions options = _binders[r]->options();
        const bool selected = _s->selectedRow() == r;
        if (options.selected != selected) {
            options.selected = selected;
            _binders[r]->setOptions(std::move(options), _s->controller(r));
        }
    }
    if (_submit)
        _submit->setText(_submitting ? QStringLiteral("提交中..")
                                     : _s->isReturn() ? QStringLiteral("确认退回") : QStringLiteral("确认领取"));
    Q_EMIT refreshed();
}

void OutwarehsBatchDialogMobile::rebuild() {
    _shown = shape();
    flowFormReleaseFocus(_content);
    for (BizTagBinderMobile* binder : _binders)
        delete binder;
    _binders.clear();
    _quantities.clear();
    while (QLayoutItem* item = _body->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _partnerField = nullptr;
    _target = nullptr;
    _submit = nullptr;
    const bool returnMode = _s->isReturn();
    _title->setText(FlowFormSteps::allocTypeTitle(_s->allocType()));
    const StockVo& node = _s->node();

    // "领料信息" / "退料信息".
    QList<QWidget*> rows;
    if (_s->outsource()) {
        BaseLocalSelectOptions partner;
        partner.value = _s->partnerId();
        partner.isRequired = true;
        partner.onChanged = [this](const BasicLocalVoPtr& choice) { _s->partnerChosen(choice ? choice->id : std::nullopt); };
        auto* picker = new BaseLocalSelect(QStringLiteral("加工商"), QStringLiteral("partner"), std::move(partner));
        picker->setObjectName(QStringLiteral("outwarehsBatchMobilePartner"));
        PickingSession* session = _s.get();
        _partnerField =
            new NodeFormField(picker, [session] { return outwarehsBatchMobileHasText(session->partnerId()); });
        rows << new FormLabelMobile(QStringLiteral("加工商"), _partnerField, false, true);
    } else {
        BaseLocalSelectOptions employe;
        employe.value = _s->employeId();
        employe.onChanged = [this](const BasicLocalVoPtr& choice) { _s->employeChosen(choice ? choice->id : std::nullopt); };
        auto* picker = new BaseLocalSelect(QStringLiteral("员工"), QStringLiteral("employe"), std::move(employe));
        picker->setObjectName(QStringLiteral("outwarehsBatchMobileEmploye"));
        rows << new FormLabelMobile(QStringLiteral("员工"), picker);
    }
    auto* line = new QWidget();
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->setSpacing(10);
    VmDatePickerMobile::Config date;
    date.value = _s->filledDate();
    date.onChanged = [this](const std::optional<QString>& value) { _s->setFilledDate(value); };
    auto* datePicker = new VmDatePickerMobile(std::move(date), _clock);
    datePicker->setObjectName(QStringLiteral("outwarehsBatchMobileDate"));
    lineLayout->addWidget(
        new FormLabelMobile(returnMode ? QStringLiteral("退料时间") : QStringLiteral("领料时间"), datePicker), 2);
    InputUnitNumberConfig target;
    target.amount = _s->targetNumber();
    target.unitId = _s->targetUnitId() ? _s->targetUnitId() : node.unitId;
    target.compareUnitId = node.unitId;
    target.chainUnitId = node.unitId;
    target.placeholder = returnMode ? QStringLiteral("辅助批量退料") : QStringLiteral("辅助批量领料");
    target.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _s->targetChanged(amount, unitId);
    };
    _target = new InputUnitNumber2(std::move(target));
    _target->setObjectName(QStringLiteral("outwarehsBatchMobileTarget"));
    lineLayout->addWidget(new FormLabelMobile(QStringLiteral("生产目标数"), _target), 3);
    rows << line;
    auto* info = new InwarehsMobileCard(returnMode ? QStringLiteral("退料信息") : QStringLiteral("领料信息"), QIcon(),
                                        rows);
    info->setObjectName(QStringLiteral("outwarehsBatchMobileInfo"));
    _sectionTitle = info->titleLabel();
    _body->addWidget(info);

    // "物料明细".
    QList<QWidget*> cards;
    for (int r = 0; r < static_cast<int>(_s->rows().size()); ++r)
        cards << materialCard(r);
    if (cards.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("暂无物料"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("color:#909399;padding:16px"));
        cards << empty;
    }
    auto* materials = new InwarehsMobileCard(QStringLiteral("物料明细"), QIcon(), cards);
    materials->setObjectName(QStringLiteral("outwarehsBatchMobileMaterials"));
    _body->addWidget(materials);

    _submit = flowFormMobileSubmitButton(_content, QStringLiteral("outwarehsBatchMobileSubmit"),
                                         returnMode ? QStringLiteral("确认退回") : QStringLiteral("确认领取"), false,
                                         [this] { return save(); });
    _body->addSpacing(12);
    _body->addWidget(_submit);
    _body->addStretch(1);
    refresh();
}

QWidget* OutwarehsBatchDialogMobile::materialCard(int r) {
    const StockAllocationVo& line = *_s->rows()[static_cast<std::size_t>(r)];
    const std::shared_ptr<StockVo>& material = _s->children()[static_cast<std::size_t>(r)];
    const LocalUnitBloc& units = _s->units();
    const bool returnMode = _s->isReturn();
    auto* card = new QFrame();
    card->setObjectName(QStringLiteral("outwarehsBatchMobileCard_%1").arg(r));
    card->setStyleSheet(QStringLiteral("QFrame#outwarehsBatchMobileCard_%1{background:white;border:1px solid #E5E7EB;"
                                       "border-radius:8px;}")
                            .arg(r));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    // The name and "组成".
    auto* head = new QHBoxLayout();
    QString name;
    if (material) {
        name = material->partName && !material->partName->isEmpty()
                   ? *material->partName + QStringLiteral("-") + material->name.value_or(QString())
                   : material->name.value_or(QString());
    }
    auto* title = new QLabel(name, card);
    title->setStyleSheet(QStringLiteral("font-weight:600"));
    head->addWidget(title, 1);
    const std::optional<Decimal> composition = _s->composition(r);
    const std::optional<QString> compositionUnit =
        material && material->connectUnitId ? material->connectUnitId : material ? material->unitId : std::nullopt;
    auto* share = new InwarehsMiniStat(QStringLiteral("组成"),
                                       composition ? units.showNumberAndUnit(*composition, compositionUnit, 4)
                                                   : QString(),
                                       card);
    share->setMinimumWidth(140);
    head->addWidget(share);
    layout->addLayout(head);
    layout->addWidget(new InwarehsStockReceiveStats(
        material ? units.amountToStringByUnit(material->stockAmount, material->unitId, 4) : QString(),
        material ? units.amountToStringByUnit(_s->issued(r), material->unitId, 4) : QString(), nullptr,
        QStringLiteral("结存"), QStringLiteral("已领"), card));

    InputUnitNumberConfig quantity;
    quantity.amount = line.number;
    quantity.unitId = line.unitId;
    quantity.compareUnitId = material ? material->unitId : std::nullopt;
    quantity.chainUnitId = quantity.compareUnitId;
    quantity.onChanged = [this, r](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _s->rowQuantityChanged(r, amount, unitId);
    };
    auto* quantityInput = new InputUnitNumber2(std::move(quantity), card);
    quantityInput->setObjectName(QStringLiteral("outwarehsBatchMobileNumber_%1").arg(r));
    _quantities << quantityInput;
    layout->addWidget(
        new FormLabelMobile(returnMode ? QStringLiteral("退料数") : QStringLiteral("领料数"), quantityInput));

    if (material && units.getUnitType(line.unitId) != QStringLiteral("W")) {
        InwarehsWeightFieldsConfig weights;
        weights.unitWeight = material->singleWeight;
        weights.unitWeightUnitId = material->singleWeightUnitId;
        weights.weight = line.secNumber;
        weights.weightUnitId = line.secUnitId;
        QPointer<OutwarehsBatchDialogMobile> self(this);
        weights.onUnitWeightChanged = [self, r](const std::optional<Decimal>& amount,
                                                const std::optional<QString>& unitId) {
            if (self)
                self->_s->rowSingleWeightChanged(r, amount, unitId);
        };
        weights.onWeightChanged = [self, r](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
            if (self)
                self->_s->rowWeightChanged(r, amount, unitId);
        };
        if (material->singleWeight && *material->singleWeight > Decimal(0))
            weights.onCalculate = [self, r] {
                if (self)
                    self->_s->rowCountFromWeight(r);
            };
        auto* fields = new InwarehsWeightFields(std::move(weights), card);
        fields->setObjectName(QStringLiteral("outwarehsBatchMobileWeights_%1").arg(r));
        layout->addWidget(fields);
    }

    QWidget* batch = nullptr;
    auto chosen = [this, r](const std::optional<QString>& batchId) {
        _s->rowBatchChosen(r, batchId);
        refresh();
    };
    if (returnMode) {
        SelectUsedDistributedBatchMobile::Config config;
        config.batchId = line.batchId;
        config.unitId = material ? material->unitId : std::nullopt;
        config.nodeId = material ? material->id.value_or(QString()) : QString();
        config.nextNodeId = _s->nodeId();
        config.onChanged = chosen;
        batch = new SelectUsedDistributedBatchMobile(std::move(config), card);
    } else {
        SelectReadyBatchMobileConfig config;
        config.preferredBatchId = _s->inputs().focusBatchId;
        config.batchId = line.batchId;
        config.batchs = material ? flowFormStockEntries(material->allStockBatchList) : MobileStockEntries();
        config.unitId = material ? material->unitId : std::nullopt;
        config.stockType = 0;
        config.onChanged = chosen;
        batch = new SelectReadyBatchMobile(std::move(config), card);
    }
    batch->setObjectName(QStringLiteral("outwarehsBatchMobileBatch_%1").arg(r));
    layout->addWidget(new FormLabelMobile(QStringLiteral("批次"), batch));

    // The line's tags; cards reach it through the form.
    BizTagStockBindPageMobile::Services services = BizTagStockBindPageMobile::Services::fromApp(this);
    services.binder.scanHub = nullptr;
    const LocalUnitBloc* unitBloc = &units;
    BizTagBinderOptions options;
    options.displayMode = BizTagBinderDisplayMode::compact;
    BizTagList value;
    for (const BizTagVo& tag : line.tagList.value_or(std::vector<BizTagVo>()))
        value.push_back(std::make_shared<BizTagVo>(tag));
    options.value = value;
    QPointer<OutwarehsBatchDialogMobile> self(this);
    options.onChanged = [self, r](const BizTagList& tags) {
        if (!self || r >= static_cast<int>(self->_s->rows().size()))
            return;
        std::vector<BizTagVo> list;
        for (const BizTagRef& tag : tags) {
            if (tag)
                list.push_back(*tag);
        }
        self->_s->rows()[static_cast<std::size_t>(r)]->tagList = std::move(list);
    };
    const std::optional<Decimal> absolute = line.number ? std::optional<Decimal>(line.number->abs()) : std::nullopt;
    options.defaultNumber = absolute;
    options.totalNumber = absolute;
    if (absolute && outwarehsBatchMobileHasText(line.unitId)) {
        try {
            options.splitConsumeRealAmount = units.toAmount(*absolute, line.unitId);
        } catch (const StateError&) {
            options.splitConsumeRealAmount.reset();
        }
    }
    options.splitConsumeNumber = absolute;
    options.splitConsumeUnitId = line.unitId;
    options.unitId = line.unitId;
    options.taskId = _s->inputs().taskId;
    options.partnerId = line.partnerId;
    options.nodeId = line.nodeId;
    options.shelfId = line.shelfId;
    options.belongItemId = line.belongItemId;
    options.batchId = line.batchId;
    options.batchCode = line.batchCode;
    options.partName = material ? material->partName : std::nullopt;
    options.nextNodeId = line.relatedNodeId;
    options.tagStatusType = QStringLiteral("STOCK_OUT");
    options.toRealAmount = [unitBloc](const Decimal& q, const std::optional<QString>& unitId) {
        return unitBloc->toAmount(q, unitId);
    };
    options.fromRealAmount = [unitBloc](const Decimal& a, const std::optional<QString>& unitId) {
        return unitBloc->byAmount(a, unitId);
    };
    options.compareUnitType = [unitBloc](const std::optional<QString>& a, const std::optional<QString>& b) {
        return unitBloc->compareUnitType(a, b);
    };
    options.checkUnitType = true;
    options.intent = BizTagBinderIntent::bind;
    options.quantitySyncStrategy = BizTagQuantitySyncStrategy::proportional;
    options.splitEnabled = !returnMode;
    options.selected = _s->selectedRow() == r;
    options.onTap = [self, r] {
        if (self)
            self->_s->select(r);
    };
    auto* binder = new BizTagBinderMobile(services.binder, std::move(options), _s->controller(r), card);
    binder->setObjectName(QStringLiteral("outwarehsBatchMobileTags_%1").arg(r));
    _binders << binder;
    layout->addWidget(binder);
    return card;
}

QCoro::Task<bool> OutwarehsBatchDialogMobile::save() {
    QPointer<OutwarehsBatchDialogMobile> self(this);
    if (_submitting)
        co_return false;
    // 1.
    if (_partnerField && !_partnerField->validate())
        co_return false;
    // 2.-4.
    const bool picking = !_s->isReturn();
    _s->applyContextsBeforeSave();
    if (const QString error = _s->prepareSplits(); !error.isNull()) {
        InfoUtils::warning(error);
        co_return false;
    }
    // 5.
    if (picking && _s->hasLaterFifoBatchSelection()) {
        auto question = confirmNonFifoBatchSave(this);
        const bool goOn = co_await std::move(question);
        if (!self || !shown() || !goOn)
            co_return false;
    }
    // 6.-7.
    _submitting = true;
    if (_submit)
        _submit->setEnabled(false);
    refresh();
    FlowFormSaveStep step;
    step.path = PickingSession::savePath();
    step.body = _s->requestBody();
    // 9.
    step.refused = [this] {
        _submitting = false;
        if (_submit)
            _submit->setEnabled(true);
        refresh();
    };
    // 8.
    step.shown = [this] { return shown(); };
    auto saving = runFlowFormPageSave(this, std::move(step));
    co_return co_await std::move(saving);
}
