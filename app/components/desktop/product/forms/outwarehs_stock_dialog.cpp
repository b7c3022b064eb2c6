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
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    _outer->setSpacing(0);
    QPointer<OutwarehsStockDialog> self(this);
    _title = new FlowFormTitleBar(FlowFormSteps::allocTypeTitle(_s->allocType()), true, false,
                                  [self](bool on) {
                                      if (self)
                                          self->_s->setReturnMode(on);
                                  },
                                  this);
    _outer->addWidget(_title);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("outwarehsStockScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _content = new QWidget(scroll);
    _body = new QVBoxLayout(_content);
    _body->setContentsMargins(20, 12, 20, 12);
    _body->setSpacing(12);
    scroll->setWidget(_content);
    _outer->addWidget(scroll, 1);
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
    WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(this);
    return !handle || handle->isAlive();
}

OutwarehsStockDialog::Shape OutwarehsStockDialog::shape() const {
    return {_s->isReturn(), _s->record()->stockType};
}

void OutwarehsStockDialog::makeButton(bool returnMode) {
    delete _button;
    AsyncCommonDialogButton::Config buttons;
    buttons.submitText = returnMode ? QStringLiteral("确认退回") : QStringLiteral("确认出料");
    buttons.onSubmit = [this]() -> QCoro::Task<> {
        auto task = save();
        co_await std::move(task);
    };
    _button = new AsyncCommonDialogButton(std::move(buttons), this);
    _button->setObjectName(QStringLiteral("outwarehsStockSubmit"));
    _outer->addWidget(_button);
    _buttonReturn = returnMode;
}

BizTagBinderOptions OutwarehsStockDialog::binderOptions() {
    BizTagBinderOptions options = _s->binderOptions();
    QPointer<OutwarehsStockDialog> self(this);
    const std::shared_ptr<StockAllocationVo> record = _s->record();
    auto print = _binderServices ? _binderServices->printTags : nullptr;
    options.printTags = [self, record, print](BizTagList printed) -> QCoro::Task<bool> {
        if (!self || !print)
            co_return false;
        BizTagList copies;
        for (BizTagVo& copy : ProductionReportSourceTags::labelCopies(*record, printed))
            copies.push_back(std::make_shared<BizTagVo>(std::move(copy)));
        QCoro::Task<bool> job = print(std::move(copies), self.data());
        co_return co_await std::move(job);
    };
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
    flowFormReleaseFocus(_content);
    delete _binder;
    _binder = nullptr;
    while (QLayoutItem* item = _body->takeAt(0)) {
        delete item->widget();
        delete item;
    }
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
        VMComboBoxConfig config;
        const auto& steps = *node.nodeProcessList;
        for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
            const auto& step = steps[static_cast<std::size_t>(i)];
            const QString name = step && step->name ? *step->name : node.name.value_or(QString());
            config.items.append({QVariant(i), name});
            if (step && step == _s->selectedProcess())
                config.value = QVariant(i);
        }
        config.onChanged = [this](const std::optional<QVariant>& value) {
            const auto& list = *_s->node().nodeProcessList;
            const int index = value ? value->toInt() : -1;
            _s->processChosen(index >= 0 && index < static_cast<int>(list.size())
                                  ? list[static_cast<std::size_t>(index)]
                                  : nullptr);
        };
        auto* combo = new VMComboBox(std::move(config));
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
    // 4.-7.
    const QString nodeId = _s->nodeId();
    auto pending = CommonDao::doSave(_s->savePath(), _s->requestBody());
    const CommonMessage reply = co_await std::move(pending);
    // 8.
    if (!self || !alive() || _s->nodeId() != nodeId)
        co_return false;
    // 10.
    if (!reply.success) {
        refresh();
        co_return false;
    }
    // 9.
    InfoUtils::success(reply.message);
    _s->handReceipt();
    completeWorkspaceControl(this, QVariant(true));
    co_return true;
}
