#include "components/desktop/product/forms/outwarehs_stock_dialog.h"

#include "components/desktop/basic/batch/select_ready_batch.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/form_label.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/product/forms/flow_form_save.h"
#include "components/desktop/product/forms/flow_form_steps.h"
#include "components/desktop/product/forms/form_part/batch_fifo_submit_confirm.h"
#include "components/desktop/product/forms/production_report_tags.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "dao/common_dao.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/info_utils.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

bool outwarehsStockHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

}  // namespace

OutwarehsStockDialog::OutwarehsStockDialog(OutwarehsStockDialogInputs inputs, AppClock& clock, QWidget* parent)
    : QWidget(parent), _s(std::make_unique<StockOutSession>(std::move(inputs), this)), _clock(clock) {
    setObjectName(QStringLiteral("outwarehsStockDialog"));
    setMaximumWidth(920);
    const FlowFormFrame frame = buildFlowFormFrameOf(this, QStringLiteral("outwarehsStockScroll"), true, false);
    _outer = frame.outer;
    _title = frame.title;
    _content = frame.content;
    _body = frame.body;
    _binderServices = std::make_unique<BizTagBinderServices>(BizTagBinderServices::fromApp(this));
    connect(_s.get(), &StockOutSession::changed, this, [this] { refresh(); });
    rebuildBody();
}

OutwarehsStockDialog::~OutwarehsStockDialog() {
    flowFormReleaseFocus(this);
    delete _binder;
    _binder = nullptr;
}

bool OutwarehsStockDialog::alive() const {
    return flowFormDialogAlive(this);
}

OutwarehsStockDialog::Shape OutwarehsStockDialog::shape() const {
    return {_s->isReturn(), _s->record()->stockType};
}

void OutwarehsStockDialog::makeButton(bool returnMode) {
    delete _button;
    _button = flowFormSubmitButton(this, _outer, returnMode ? QStringLiteral("确认退回") : QStringLiteral("确认出料"),
                                   QStringLiteral("outwarehsStockSubmit"), [this] { return save(); });
    _buttonReturn = returnMode;
}

BizTagBinderOptions OutwarehsStockDialog::binderOptions() {
    BizTagBinderOptions options = _s->binderOptions();
    flowFormPrintLabelsWithRecord(options, this, _s->record(), _binderServices.get());
    return options;
}

void OutwarehsStockDialog::batchChosen(const std::optional<QString>& batchId) {
    _s->batchChosen(batchId);
    QPointer<OutwarehsStockDialog> self(this);
    _batchRefresh.schedule([self] {
        if (self && self->isVisible())
            self->refresh();
    });
}

void OutwarehsStockDialog::refresh() {
    ++_refreshes;
    if (!(shape() == _shown)) {
        QPointer<OutwarehsStockDialog> self(this);
        _rebuild.schedule([self] {
            if (self)
                self->rebuildBody();
        });
        return;
    }
    _title->setTitle(FlowFormSteps::allocTypeTitle(_s->allocType()), _s->isReturn());
    if (_numberInput) {
        InputUnitNumberConfig number;
        number.amount = _s->shownNumber();
        number.unitId = _s->record()->unitId;
        number.compareUnitId = _s->node().unitId;
        number.chainUnitId = _s->node().unitId;
        number.isRequired = true;
        number.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
            _s->quantityChanged(amount, unitId);
        };
        _numberInput->setConfig(std::move(number));
    }
    if (_calculate)
        _calculate->setEnabled(_s->singleWeight() && *_s->singleWeight() > Decimal(0));
    if (_binder) {
        BizTagBinderOptions options = binderOptions();
        const BizTagBinderOptions& shown = _binder->options();
        if (!(BizTagBinderTarget::of(options) == BizTagBinderTarget::of(shown)) ||
            options.totalNumber != shown.totalNumber || options.batchCode != shown.batchCode ||
            options.splitEnabled != shown.splitEnabled)
            _binder->setOptions(std::move(options), _s->tagController());
    }
    Q_EMIT refreshed();
}

void OutwarehsStockDialog::rebuildBody() {
    _shown = shape();
    flowFormClearBody(_content, _body, _binder);
    _binder = nullptr;
    _numberInput = nullptr;
    _whoField = nullptr;
    _processField = nullptr;
    _stateField = nullptr;
    _batchControl = nullptr;
    _weightFields = nullptr;
    _calculate = nullptr;
    const bool returnMode = _s->isReturn();
    if (!_button || (_buttonReturn != returnMode && !_button->busy()))
        makeButton(returnMode);
    _title->setTitle(FlowFormSteps::allocTypeTitle(_s->allocType()), returnMode);
    const StockVo& node = _s->node();
    const StockAllocationVo& record = *_s->record();
    const NodeVo& next = *_s->inputs().nextNode;
    StockOutSession* session = _s.get();

    // The fields two per line, left then right; absent ones take no place.
    auto* form = new QWidget(_content);
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    int placed = 0;
    auto add = [&](QWidget* field) {
        field->setParent(form);
        grid->addWidget(field, placed / 2, placed % 2);
        ++placed;
    };

    // 1.
    add(new FormLabelRow(QStringLiteral("后续工序"), QVariant(next.name.value_or(QStringLiteral("下一道")))));
    // 2.
    if (_s->toProcessor()) {
        SelectMasterDataConfig config;
        config.value = record.partnerId;
        config.isRequired = true;
        config.onChanged = [this](const BasicLocalVoPtr& choice) { _s->partnerChosen(choice ? choice->id : std::nullopt); };
        auto* picker = new SelectPartner(std::move(config));
        picker->setObjectName(QStringLiteral("outwarehsStockPartner"));
        _whoField = new NodeFormField(picker, [session] { return outwarehsStockHasText(session->record()->partnerId); });
        add(flowFormField(QStringLiteral("加工商"), _whoField, true, form));
    } else {
        SelectMasterDataConfig config;
        config.value = record.employeId;
        config.isRequired = record.stockType > 0;
        config.onChanged = [this](const BasicLocalVoPtr& choice) { _s->employeChosen(choice ? choice->id : std::nullopt); };
        auto* picker = new SelectEmploye(std::move(config));
        picker->setObjectName(QStringLiteral("outwarehsStockEmploye"));
        _whoField = new NodeFormField(picker, [session] {
            return session->record()->stockType <= 0 || outwarehsStockHasText(session->record()->employeId);
        });
        add(flowFormField(QStringLiteral("员工"), _whoField, record.stockType > 0, form));
    }
    // 3.
    if (_s->offersProcess()) {
        auto* combo = flowFormProcessCombo(node, _s->selectedProcess(), QString(),
                                           [this](const std::shared_ptr<BaseProcessVo>& step) { _s->processChosen(step); });
        combo->setObjectName(QStringLiteral("outwarehsStockProcess"));
        _processField = flowFormField(QStringLiteral("工序"), combo, false, form);
        add(_processField);
    }
    // 4.
    if (returnMode) {
        auto* state = new StockTypeRadioButton(record.stockType, [this](qint64 value) { _s->returnStateChosen(value); });
        state->setObjectName(QStringLiteral("outwarehsStockReturnState"));
        _stateField = flowFormField(QStringLiteral("退回状态"), state, false, form);
        add(_stateField);
    }
    // 5.
    InputUnitNumberConfig number;
    number.amount = _s->shownNumber();
    number.unitId = record.unitId;
    number.compareUnitId = node.unitId;
    number.chainUnitId = node.unitId;
    number.isRequired = true;
    number.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _s->quantityChanged(amount, unitId);
    };
    _numberInput = new InputUnitNumber2(std::move(number));
    _numberInput->setObjectName(QStringLiteral("outwarehsStockNumber"));
    add(flowFormField(QStringLiteral("数量"), _numberInput, true, form));
    // 6.
    auto batchCode = [this](const StockEntryPtr& entry) {
        _s->batchCodeChosen(entry && entry->matBatchVo ? std::optional<QString>(entry->matBatchVo->code)
                                                       : std::nullopt);
    };
    if (returnMode) {
        SelectUsedDistributedBatch::Config config;
        config.batchId = record.batchId;
        config.unitId = node.unitId;
        config.nodeId = node.id.value_or(QString());
        config.nextNodeId = next.id.value_or(QString());
        config.onChanged = [this](const std::optional<QString>& batchId) { batchChosen(batchId); };
        config.onBatchChanged = batchCode;
        _batchControl = new SelectUsedDistributedBatch(std::move(config));
    } else {
        SelectReadyBatchConfig config;
        config.batchId = record.batchId;
        config.focusBatchId = _s->inputs().focusBatchId;
        config.batchList = flowFormStockEntries(node.allStockBatchList);
        config.unitId = node.unitId;
        config.stockType = 0;
        config.onChanged = [this](const std::optional<QString>& batchId) { batchChosen(batchId); };
        config.onBatchChanged = batchCode;
        _batchControl = new SelectReadyBatch(std::move(config));
    }
    _batchControl->setObjectName(QStringLiteral("outwarehsStockBatch"));
    add(flowFormField(QStringLiteral("批次"), _batchControl, false, form));
    // 7.
    if (!_s->sourceUnitIsW()) {
        InputUnitNumberConfig single;
        single.amount = _s->singleWeight();
        single.unitId = _s->singleWeightUnit();
        single.unitType = QStringLiteral("W");
        single.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
            _s->setSingleWeight(amount, unitId);
        };
        auto* singleInput = new InputUnitNumber2(std::move(single));
        singleInput->setObjectName(QStringLiteral("outwarehsStockSingleWeight"));
        add(flowFormField(QStringLiteral("只重"), singleInput, false, form));
        _weightFields = new QWidget(form);
        auto* weightRow = new QHBoxLayout(_weightFields);
        weightRow->setContentsMargins(0, 0, 0, 0);
        InputUnitNumberConfig weight;
        weight.amount = record.secNumber;
        weight.unitId = record.secUnitId;
        weight.unitType = QStringLiteral("W");
        weight.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
            _s->record()->secNumber = amount;
            _s->record()->secUnitId = unitId;
        };
        auto* weightInput = new InputUnitNumber2(std::move(weight), _weightFields);
        weightInput->setObjectName(QStringLiteral("outwarehsStockSecNumber"));
        weightRow->addWidget(weightInput, 1);
        _calculate = new QToolButton(_weightFields);
        _calculate->setObjectName(QStringLiteral("outwarehsStockCalculate"));
        _calculate->setText(QStringLiteral("⚖"));
        _calculate->setToolTip(QStringLiteral("根据只重自动计算"));
        _calculate->setEnabled(_s->singleWeight() && *_s->singleWeight() > Decimal(0));
        connect(_calculate, &QToolButton::clicked, this, [this] { _s->calculateNumberByWeight(); });
        weightRow->addWidget(_calculate);
        add(flowFormField(QStringLiteral("重量"), _weightFields, false, form));
    }
    // 8.
    SelectMasterDataConfig shelf;
    shelf.value = record.shelfId;
    shelf.warehsId = node.managedAreaId;
    shelf.onChanged = [this](const BasicLocalVoPtr& choice) { _s->shelfChosen(choice ? choice->id : std::nullopt); };
    auto* shelfPicker = new SelectShelf(std::move(shelf));
    shelfPicker->setObjectName(QStringLiteral("outwarehsStockShelf"));
    add(flowFormField(QStringLiteral("库位"), shelfPicker, false, form));
    // 9.
    auto* memo = new QLineEdit(record.memo.value_or(QString()));
    memo->setObjectName(QStringLiteral("outwarehsStockMemo"));
    connect(memo, &QLineEdit::textChanged, this, [this](const QString& text) {
        _s->record()->memo = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    });
    add(flowFormField(QStringLiteral("备注"), memo, false, form));
    _body->addWidget(form);

    _binder = new BizTagBinder(*_binderServices, binderOptions(), _s->tagController(), _content);
    _binder->setObjectName(QStringLiteral("outwarehsStockTagBinder"));
    _body->addWidget(_binder);
    _body->addStretch(1);
    Q_EMIT refreshed();
}

// ---- saving ---------------------------------------------------------------------------------

QCoro::Task<bool> OutwarehsStockDialog::save() {
    QPointer<OutwarehsStockDialog> self(this);
    // The fields validate as the record stands: a rebuild still pending runs first.
    if (!(shape() == _shown))
        rebuildBody();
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
        auto question = confirmDesktopNonFifoBatchSave(this);
        const bool goOn = co_await std::move(question);
        if (!self || !goOn)
            co_return false;
    }
    // 4.-10.
    const QString nodeId = _s->nodeId();
    FlowFormSaveStep step;
    step.path = _s->savePath();
    step.body = _s->requestBody();
    // 8.
    step.current = [this, nodeId] { return alive() && _s->nodeId() == nodeId; };
    step.refused = [this] { refresh(); };
    auto saving = runFlowFormDialogSave(this, std::move(step));
    co_return co_await std::move(saving);
}
