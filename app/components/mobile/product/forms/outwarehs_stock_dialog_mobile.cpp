#include "components/mobile/product/forms/outwarehs_stock_dialog_mobile.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/product/forms/flow_form_layout.h"
#include "components/desktop/product/forms/flow_form_save.h"
#include "components/desktop/product/forms/flow_form_steps.h"
#include "components/desktop/product/forms/production_report_session.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/desktop/product/tag/biz_tag_binder_logic.h"
#include "components/mobile/common/form/base_local_select.h"
#include "components/mobile/common/form/batch/select_stock_batch_mobile.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/form/form_text_fields.h"
#include "components/mobile/common/form/task/save_confirmations.h"
#include "components/mobile/common/form/text_input_mobile.h"
#include "components/mobile/product/forms/flow_form_mobile_frame.h"
#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "components/mobile/product/tag/biz_tag_binder_mobile.h"
#include "components/mobile/product/tag/biz_tag_stock_bind_page_mobile.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/sys/basic_local_vo.h"
#include "model/sys/dictionary_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool outwarehsStockMobileHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

}  // namespace

OutwarehsStockDialogMobile::OutwarehsStockDialogMobile(StockOutFormInputs inputs, AppClock& clock, QWidget* parent)
    : QWidget(parent)
    , _s(std::make_unique<StockOutSession>(std::move(inputs), this))
    , _clock(clock)
    , _rebuild(std::make_unique<FlowFormFrameCoalescer>(this))
    , _batchRefresh(std::make_unique<FlowFormFrameCoalescer>(this)) {
    setObjectName(QStringLiteral("outwarehsStockDialogMobile"));
    // An employee without the process's type is not charged with the defect.
    _s->checkEmployeTypes(ProductionReportSession::employeTypesOf(this));
    const FlowFormMobileFrame frame =
        buildFlowFormMobileFrameOf(this, QStringLiteral("outwarehsStockMobile"), FlowFormSteps::allocTypeTitle(_s->allocType()),
                                   _s->inputs().presetTags.empty(), _s->isReturn());
    _title = frame.title;
    _switch = frame.returnSwitch;
    _content = frame.content;
    _body = frame.body;
    connect(_s.get(), &StockOutSession::changed, this, [this] { refresh(); });
    rebuild();
}

OutwarehsStockDialogMobile::~OutwarehsStockDialogMobile() {
    flowFormReleaseFocus(this);
    _closed = true;
    // The panel goes before the controller it works on.
    delete _binder;
    _binder = nullptr;
}

OutwarehsStockDialogMobile::Shape OutwarehsStockDialogMobile::shape() const {
    const StockAllocationVo& record = *_s->record();
    const bool weightUnit = _s->units().getUnitType(record.unitId) == QStringLiteral("W");
    const std::optional<QString>& who = _s->toProcessor() ? record.partnerId : record.employeId;
    return {_s->isReturn(), record.stockType > 0, _s->offersProcess(), weightUnit, who.value_or(QString())};
}

void OutwarehsStockDialogMobile::refresh() {
    if (!(shape() == _shown)) {
        // Rebuilt after the frame: the control that asked may be among those rebuilt.
        QPointer<OutwarehsStockDialogMobile> self(this);
        _rebuild->schedule([self] {
            if (self)
                self->rebuild();
        });
        return;
    }
    if (_numberInput)
        _numberInput->setConfig(numberConfig());
    if (_binder) {
        BizTagBinderOptions options = _s->binderOptions();
        if (flowFormBinderOptionsChanged(options, _binder->options()))
            _binder->setOptions(std::move(options), _s->tagController());
    }
    setSubmitting(_submitting);
    Q_EMIT refreshed();
}

InputUnitNumberConfig OutwarehsStockDialogMobile::numberConfig() {
    InputUnitNumberConfig number;
    number.amount = _s->shownNumber();
    number.unitId = _s->record()->unitId;
    number.compareUnitId = _s->node().unitId;
    number.chainUnitId = _s->node().unitId;
    number.isRequired = true;
    number.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _s->quantityChanged(amount, unitId);
    };
    return number;
}

void OutwarehsStockDialogMobile::setSubmitting(bool on) {
    _submitting = on;
    if (!_submit)
        return;
    _submit->setEnabled(!on);
    _submit->setText(on ? QStringLiteral("提交中..")
                        : _s->isReturn() ? QStringLiteral("确认退回") : QStringLiteral("确认出料"));
}

void OutwarehsStockDialogMobile::batchChosen(const std::optional<QString>& batchId) {
    _s->batchChosen(batchId);
    // Several choices within one frame redraw once.
    QPointer<OutwarehsStockDialogMobile> self(this);
    _batchRefresh->schedule([self] {
        if (!self || !self->shown())
            return;
        ++self->_batchRefreshes;
        self->refresh();
    });
}

void OutwarehsStockDialogMobile::rebuild() {
    _shown = shape();
    flowFormClearBody(_content, _body, _binder);
    _binder = nullptr;
    _sectionTitle = nullptr;
    _whoField = nullptr;
    _stateField = nullptr;
    _processField = nullptr;
    _numberInput = nullptr;
    _weightFields = nullptr;
    _batchControl = nullptr;
    _submit = nullptr;

    const StockVo& node = _s->node();
    const NodeVo& next = *_s->inputs().nextNode;
    const std::shared_ptr<StockAllocationVo>& record = _s->record();
    const bool returnMode = _s->isReturn();
    StockOutSession* session = _s.get();
    _title->setText(FlowFormSteps::allocTypeTitle(_s->allocType()));
    QList<QWidget*> rows;

    // 1.
    auto* nextName = new FormTextReadonly(next.name.value_or(QStringLiteral("下一道")));
    nextName->setObjectName(QStringLiteral("outwarehsStockMobileNext"));
    rows << new FormLabelMobile(QStringLiteral("后续工序"), nextName);

    // 2.
    if (_s->toProcessor()) {
        BaseLocalSelectOptions partner;
        partner.value = record->partnerId;
        partner.isRequired = true;
        partner.onChanged = [this](const BasicLocalVoPtr& choice) { _s->partnerChosen(choice ? choice->id : std::nullopt); };
        auto* picker = new BaseLocalSelect(QStringLiteral("加工商"), QStringLiteral("partner"), std::move(partner));
        picker->setObjectName(QStringLiteral("outwarehsStockMobilePartner"));
        _whoField = new NodeFormField(
            picker, [session] { return outwarehsStockMobileHasText(session->record()->partnerId); });
        rows << new FormLabelMobile(QStringLiteral("加工商"), _whoField, false, true);
    } else {
        const bool required = record->stockType > 0;
        BaseLocalSelectOptions employe;
        employe.value = record->employeId;
        employe.isRequired = required;
        employe.onChanged = [this](const BasicLocalVoPtr& choice) {
            _s->employeChosen(choice ? choice->id : std::nullopt);
            refresh();
        };
        auto* picker = new BaseLocalSelect(QStringLiteral("员工"), QStringLiteral("employe"), std::move(employe));
        picker->setObjectName(QStringLiteral("outwarehsStockMobileEmploye"));
        _whoField = new NodeFormField(picker, [session] {
            return session->record()->stockType <= 0 || outwarehsStockMobileHasText(session->record()->employeId);
        });
        rows << new FormLabelMobile(QStringLiteral("员工"), _whoField, false, required);
    }

    // 3.
    if (returnMode) {
        DictionaryComboBoxConfig state;
        state.type = QStringLiteral("biz_stock_type");
        state.value = QString::number(record->stockType);
        state.onChanged = [this](const std::optional<DictionaryVo>& entry) {
            bool ok = false;
            const qint64 value = entry ? entry->value.toLongLong(&ok) : 0;
            _s->returnStateChosen(ok ? value : 0);
        };
        auto* box = new DictionaryComboBox(std::move(state));
        box->setObjectName(QStringLiteral("outwarehsStockMobileState"));
        _stateField = new FormLabelMobile(QStringLiteral("退回状态"), box);
        rows << _stateField;
    }

    // 4.
    if (_s->offersProcess()) {
        auto* combo = flowFormProcessCombo(node, _s->selectedProcess(), QStringLiteral("请选择工序"),
                                           [this](const std::shared_ptr<BaseProcessVo>& step) { _s->processChosen(step); });
        combo->setObjectName(QStringLiteral("outwarehsStockMobileProcess"));
        _processField = new FormLabelMobile(QStringLiteral("工序"), combo);
        rows << _processField;
    }

    // 5.
    _numberInput = new InputUnitNumber2(numberConfig());
    _numberInput->setObjectName(QStringLiteral("outwarehsStockMobileNumber"));
    rows << new FormLabelMobile(QStringLiteral("数量"), _numberInput, false, true);

    // 6. The weights, unless the count is a weight.
    if (!_shown.weightUnit) {
        InwarehsWeightFieldsConfig weights;
        weights.unitWeight = _s->singleWeight();
        weights.unitWeightUnitId = _s->singleWeightUnit();
        weights.weight = record->secNumber;
        weights.weightUnitId = record->secUnitId;
        QPointer<OutwarehsStockDialogMobile> self(this);
        weights.onUnitWeightChanged = [self](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
            if (self)
                self->_s->setSingleWeight(amount, unitId);
        };
        weights.onWeightChanged = [self](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
            if (!self)
                return;
            self->_s->record()->secNumber = amount;
            self->_s->record()->secUnitId = unitId;
            self->refresh();
        };
        // Active only with a unit weight above 0; the fields show the result when drawn again.
        weights.onCalculate = [self] {
            if (!self || !self->_s->singleWeight() || *self->_s->singleWeight() <= Decimal(0))
                return;
            self->_s->calculateNumberByWeight();
            self->_rebuild->schedule([self] {
                if (self)
                    self->rebuild();
            });
        };
        _weightFields = new InwarehsWeightFields(std::move(weights));
        _weightFields->setObjectName(QStringLiteral("outwarehsStockMobileWeights"));
        rows << _weightFields;
    }

    // 7.
    if (returnMode) {
        SelectUsedDistributedBatchMobile::Config config;
        config.batchId = record->batchId;
        config.unitId = node.unitId;
        config.nodeId = node.id.value_or(QString());
        config.nextNodeId = next.id.value_or(QString());
        config.onChanged = [this](const std::optional<QString>& batchId) { batchChosen(batchId); };
        _batchControl = new SelectUsedDistributedBatchMobile(std::move(config));
    } else {
        SelectReadyBatchMobileConfig config;
        config.batchs = flowFormStockEntries(node.allStockBatchList);
        config.unitId = node.unitId;
        config.stockType = 0;
        config.batchId = record->batchId;
        config.preferredBatchId = _s->inputs().focusBatchId;
        config.onChanged = [this](const std::optional<QString>& batchId) { batchChosen(batchId); };
        config.onBatchChanged = [this](const MobileStockEntry& entry) {
            _s->batchCodeChosen(entry && entry->matBatchVo ? std::optional<QString>(entry->matBatchVo->code)
                                                           : std::nullopt);
        };
        _batchControl = new SelectReadyBatchMobile(std::move(config));
    }
    _batchControl->setObjectName(QStringLiteral("outwarehsStockMobileBatch"));
    rows << new FormLabelMobile(QStringLiteral("批次"), _batchControl);

    // 8.
    BaseLocalSelectOptions shelf;
    shelf.value = record->shelfId;
    const std::optional<QString> area = node.managedAreaId;
    shelf.voTest = [area](const BasicLocalVoPtr& choice) {
        return choice && select_master_data::shelfMatches(*choice, area);
    };
    shelf.onChanged = [this](const BasicLocalVoPtr& choice) { _s->shelfChosen(choice ? choice->id : std::nullopt); };
    auto* shelfPicker = new BaseLocalSelect(QStringLiteral("库位"), QStringLiteral("shelf"), std::move(shelf));
    shelfPicker->setObjectName(QStringLiteral("outwarehsStockMobileShelf"));
    rows << new FormLabelMobile(QStringLiteral("库位"), shelfPicker);

    // 9.
    TextInputMobileConfig memo;
    memo.hintText = QStringLiteral("请选择");
    memo.text = record->memo;
    memo.onChanged = [this](const QString& text) {
        _s->record()->memo = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    auto* memoInput = new TextInputMobile(std::move(memo));
    memoInput->setObjectName(QStringLiteral("outwarehsStockMobileMemo"));
    rows << new FormLabelMobile(QStringLiteral("备注"), memoInput);

    auto* card = new InwarehsMobileCard(returnMode ? QStringLiteral("退料信息") : QStringLiteral("出料信息"),
                                        QIcon::fromTheme(QStringLiteral("mail-send")), rows);
    card->setObjectName(QStringLiteral("outwarehsStockMobileInfo"));
    _sectionTitle = card->titleLabel();
    _body->addWidget(card);

    // The tags going out.
    if (!returnMode) {
        BizTagStockBindPageMobile::Services services = BizTagStockBindPageMobile::Services::fromApp(this);
        services.binder.scanHub = services.scanHub;
        _binder = new BizTagBinderMobile(services.binder, _s->binderOptions(), _s->tagController(), _content);
        _binder->setObjectName(QStringLiteral("outwarehsStockMobileBinder"));
        _body->addWidget(_binder);
    }

    _submit = flowFormMobileSubmitButton(_content, QStringLiteral("outwarehsStockMobileSubmit"), QString(), false,
                                         [this] { return save(); });
    setSubmitting(_submitting);
    _body->addSpacing(12);
    _body->addWidget(_submit);
    _body->addStretch(1);
    Q_EMIT refreshed();
}

QCoro::Task<bool> OutwarehsStockDialogMobile::save() {
    QPointer<OutwarehsStockDialogMobile> self(this);
    if (_submitting)
        co_return false;
    // 1.
    bool valid = true;
    if (DecimalFormBox* box = _numberInput ? _numberInput->formBox() : nullptr; box && !box->validate())
        valid = false;
    if (_whoField && !_whoField->validate())
        valid = false;
    if (!valid || !_s->missingField().isNull())
        co_return false;
    // 2.
    if (!_s->prepareTagSplit())
        co_return false;
    // 3.
    if (!_s->isReturn() && _s->hasLaterFifoBatchSelection()) {
        auto question = confirmNonFifoBatchSave(this);
        const bool goOn = co_await std::move(question);
        if (!self || !shown() || !goOn)
            co_return false;
    }
    // 4.
    setSubmitting(true);
    // 5.-7.
    FlowFormSaveStep step;
    step.path = _s->savePath();
    step.body = _s->requestBody();
    // 9.
    step.refused = [this] {
        if (shown())
            setSubmitting(false);
        refresh();
    };
    // 8.
    step.shown = [this] { return shown(); };
    auto saving = runFlowFormPageSave(this, std::move(step));
    co_return co_await std::move(saving);
}
