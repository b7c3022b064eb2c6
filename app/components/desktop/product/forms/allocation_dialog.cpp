#include "components/desktop/product/forms/allocation_dialog.h"

#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/basic/batch/select_ready_batch.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/product/forms/stock_correction_form_parts.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "dao/common_dao.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "model/sys/dictionary_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/info_utils.h"
#include "utils/num_utils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kPairLabelWidth = 70;

std::optional<QString> pairTextOrNone(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

StockEntries pairBatchEntries(const StockVo& node) {
    StockEntries out;
    for (const StockBatchVo& batch : node.allStockBatchList.value_or(std::vector<StockBatchVo>()))
        out.push_back(std::make_shared<StockBatchVo>(batch));
    return out;
}

QWidget* pairRow(const QString& label, QWidget* control, bool required, QWidget* parent) {
    return stock_correction_form::row(label, control, required, kPairLabelWidth, parent);
}

}  // namespace

PairMovementDialog::PairMovementDialog(Kind kind, PairMovementInputs inputs, QWidget* parent)
    : QWidget(parent), _kind(kind), _in(std::move(inputs)), _units(BlocProvider::of().unitBloc()) {
    if (!_in.source)
        _in.source = std::make_shared<StockVo>();
    if (!_in.target)
        _in.target = std::make_shared<StockVo>();
    _records = kind == Kind::transfer ? stock_correction::transferPair(_in.itemId, *_in.source, *_in.target)
                                      : stock_correction::badReturnPair(_in.itemId, *_in.source, *_in.target);
}

PairMovementDialog::~PairMovementDialog() = default;

void PairMovementDialog::build() {
    const bool transfer = _kind == Kind::transfer;
    setMaximumWidth(transfer ? 1200 : 1150);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CommonDialogTitle::Config title;
    const int headsWidth = (transfer ? 1200 : 1150) - 90;
    title.titleView = [headsWidth](QWidget* parent) -> QWidget* {
        auto* heads = new QWidget(parent);
        // The two heads stand over the two columns.
        heads->setMinimumWidth(headsWidth);
        auto* row = new QHBoxLayout(heads);
        row->setContentsMargins(0, 0, 0, 0);
        auto* source = new QLabel(QStringLiteral("来源"), heads);
        auto* target = new QLabel(QStringLiteral("目标"), heads);
        source->setStyleSheet(QStringLiteral("font-weight:bold; font-size:15px"));
        target->setStyleSheet(QStringLiteral("font-weight:bold; font-size:15px"));
        row->addWidget(source, 1);
        row->addWidget(target, 1);
        return heads;
    };
    layout->addWidget(new CommonDialogTitle(std::move(title), this));

    auto* columns = new QHBoxLayout();
    columns->setContentsMargins(20, 12, 20, 12);
    columns->setSpacing(16);
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    left->setSpacing(10);
    right->setSpacing(10);

    // ---- the source
    StockAllocationVo& source = *_records.source;
    StockAllocationVo& target = *_records.target;
    left->addWidget(stock_correction_form::textRow(
        QStringLiteral("来自"), stock_correction_form::localName(QStringLiteral("managedArea"), _in.source->managedAreaId),
        QStringLiteral("pairSourceArea"), kPairLabelWidth, this));
    if (transfer) {
        auto* type = new StockTypeRadioButton(source.stockType, [this](qint64 value) { sourceStockTypeChanged(value); });
        type->setObjectName(QStringLiteral("pairSourceType"));
        left->addWidget(pairRow(QStringLiteral("类型"), type, false, this));
    } else {
        auto* type = new ShowDic(QStringLiteral("biz_stock_type"), QString::number(source.stockType));
        type->setObjectName(QStringLiteral("pairSourceType"));
        left->addWidget(pairRow(QStringLiteral("类型"), type, false, this));
    }
    InputUnitNumberConfig sourceNumber;
    sourceNumber.unitId = source.unitId;
    sourceNumber.chainUnitId = _in.source->unitId;
    sourceNumber.isRequired = true;
    sourceNumber.onChanged = [this](const std::optional<Decimal>& q, const std::optional<QString>& u) {
        sourceQuantityChanged(q, u);
    };
    _sourceNumber = new InputUnitNumber2(std::move(sourceNumber));
    _sourceNumber->setObjectName(QStringLiteral("pairSourceNumber"));
    left->addWidget(pairRow(QStringLiteral("数量"), _sourceNumber, true, this));
    _batchHost = new QWidget();
    new QVBoxLayout(_batchHost);
    _batchHost->layout()->setContentsMargins(0, 0, 0, 0);
    left->addWidget(pairRow(QStringLiteral("批次"), _batchHost, false, this));
    rebuildBatch();
    SelectMasterDataConfig employe;
    employe.onChanged = [this](const BasicLocalVoPtr& record) {
        _records.source->employeId = record ? record->id : std::nullopt;
    };
    auto* sourceEmploye = new SelectEmploye(std::move(employe));
    sourceEmploye->setObjectName(QStringLiteral("pairSourceEmploye"));
    left->addWidget(pairRow(QStringLiteral("员工"), sourceEmploye, false, this));
    SelectMasterDataConfig outShelf;
    outShelf.warehsId = _in.source->managedAreaId;
    outShelf.onChanged = [this](const BasicLocalVoPtr& record) {
        _records.source->shelfId = record ? record->id : std::nullopt;
    };
    auto* sourceShelf = new SelectShelf(std::move(outShelf));
    sourceShelf->setObjectName(QStringLiteral("pairSourceShelf"));
    left->addWidget(pairRow(QStringLiteral("出库位"), sourceShelf, false, this));
    TextInputConfig sourceMemo;
    sourceMemo.onChanged = [this](const QString& text) { _records.source->memo = pairTextOrNone(text); };
    auto* sourceMemoInput = new TextInput(std::move(sourceMemo));
    sourceMemoInput->setObjectName(QStringLiteral("pairSourceMemo"));
    left->addWidget(pairRow(QStringLiteral("备注"), sourceMemoInput, false, this));
    left->addStretch(1);

    // ---- the target
    right->addWidget(stock_correction_form::textRow(
        QStringLiteral("前往"), stock_correction_form::localName(QStringLiteral("managedArea"), _in.target->managedAreaId),
        QStringLiteral("pairTargetArea"), kPairLabelWidth, this));
    if (transfer) {
        auto* type = new StockTypeRadioButton(target.stockType, [this](qint64 value) { targetStockTypeChanged(value); });
        type->setObjectName(QStringLiteral("pairTargetType"));
        right->addWidget(pairRow(QStringLiteral("类型"), type, false, this));
    } else {
        auto* type = new DictionaryRadioButton(
            QStringLiteral("biz_stock_type"), QString::number(target.stockType),
            [this](const std::optional<QString>& value) {
                targetStockTypeChanged(NumUtils::parseDictionaryValue(value));
            },
            [](const DictionaryVo& entry) { return stock_correction::isDefectStockTypeValue(entry.value); });
        type->setObjectName(QStringLiteral("pairTargetType"));
        right->addWidget(pairRow(QStringLiteral("类型"), type, false, this));
    }
    InputUnitNumberConfig targetNumber;
    targetNumber.unitId = target.unitId;
    targetNumber.chainUnitId = _in.target->unitId;
    targetNumber.isRequired = true;
    targetNumber.onChanged = [this](const std::optional<Decimal>& q, const std::optional<QString>& u) {
        targetQuantityChanged(q, u);
    };
    _targetNumber = new InputUnitNumber2(std::move(targetNumber));
    _targetNumber->setObjectName(QStringLiteral("pairTargetNumber"));
    right->addWidget(pairRow(QStringLiteral("数量"), _targetNumber, true, this));
    if (transfer) {
        SelectMasterDataConfig targetEmploye;
        targetEmploye.onChanged = [this](const BasicLocalVoPtr& record) {
            _records.target->employeId = record ? record->id : std::nullopt;
        };
        auto* picker = new SelectEmploye(std::move(targetEmploye));
        picker->setObjectName(QStringLiteral("pairTargetEmploye"));
        right->addWidget(pairRow(QStringLiteral("员工"), picker, false, this));
    }
    addTargetExtras(right);
    SelectMasterDataConfig inShelf;
    inShelf.warehsId = _in.target->managedAreaId;
    inShelf.onChanged = [this](const BasicLocalVoPtr& record) {
        _records.target->shelfId = record ? record->id : std::nullopt;
    };
    auto* targetShelf = new SelectShelf(std::move(inShelf));
    targetShelf->setObjectName(QStringLiteral("pairTargetShelf"));
    right->addWidget(pairRow(QStringLiteral("入库位"), targetShelf, false, this));
    TextInputConfig targetMemo;
    targetMemo.onChanged = [this](const QString& text) { _records.target->memo = pairTextOrNone(text); };
    auto* targetMemoInput = new TextInput(std::move(targetMemo));
    targetMemoInput->setObjectName(QStringLiteral("pairTargetMemo"));
    right->addWidget(pairRow(QStringLiteral("备注"), targetMemoInput, false, this));
    right->addStretch(1);

    columns->addLayout(left, 1);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color:#E4E7ED"));
    columns->addWidget(divider);
    columns->addLayout(right, 1);
    layout->addLayout(columns, 1);

    AsyncCommonDialogButton::Config buttons;
    QPointer<PairMovementDialog> self(this);
    buttons.onSubmit = [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto task = self->save();
        co_await std::move(task);
    };
    _footer = new AsyncCommonDialogButton(std::move(buttons), this);
    _footer->setObjectName(QStringLiteral("pairFooter"));
    layout->addWidget(_footer);
}

void PairMovementDialog::rebuildBatch() {
    delete _batch;
    SelectReadyBatchConfig config;
    config.batchId = _records.source->batchId;
    config.focusBatchId = _in.preferredBatchId;
    config.batchList = pairBatchEntries(*_in.source);
    config.stockType = _records.source->stockType;
    config.unitId = _in.source->unitId;
    config.onChanged = [this](const std::optional<QString>& batchId) {
        // Both records move the same batch.
        _records.source->batchId = batchId;
        _records.target->batchId = batchId;
    };
    _batch = new SelectReadyBatch(std::move(config), _batchHost);
    _batch->setObjectName(QStringLiteral("batch_") + QString::number(_records.source->stockType));
    _batchHost->layout()->addWidget(_batch);
}

void PairMovementDialog::sourceQuantityChanged(const std::optional<Decimal>& quantity,
                                               const std::optional<QString>& unitId) {
    _records.source->number = quantity ? std::optional<Decimal>(-*quantity) : std::nullopt;
    _records.source->unitId = unitId;
    changeNumber();
}

void PairMovementDialog::targetQuantityChanged(const std::optional<Decimal>& quantity,
                                               const std::optional<QString>& unitId) {
    _records.target->number = quantity;
    _records.target->unitId = unitId;
}

void PairMovementDialog::changeNumber() {
    // The defect return follows only between units of one type; the transfer's opener
    // already refused other pairs.
    if (_kind == Kind::badReturn &&
        !stock_correction::sameUnitTypeInPlay(_units, *_records.source, _in.source->unitId, *_records.target,
                                              _in.target->unitId))
        return;
    _records.target->number = stock_correction::followingTargetNumber(
        _units, *_records.source, _in.source->unitId, *_records.target, _in.target->unitId);
    if (!_targetNumber)
        return;
    InputUnitNumberConfig config;
    config.amount = _records.target->number;
    config.unitId = _records.target->unitId;
    config.chainUnitId = _in.target->unitId;
    config.isRequired = true;
    config.onChanged = [this](const std::optional<Decimal>& q, const std::optional<QString>& u) {
        targetQuantityChanged(q, u);
    };
    _targetNumber->setConfig(std::move(config));
}

void PairMovementDialog::sourceStockTypeChanged(qint64 stockType) {
    if (_records.source->stockType == stockType && _batch)
        return;
    _records.source->stockType = stockType;
    if (!_batchHost)
        return;
    // A fresh picker chooses again among the batches of the new type.
    rebuildBatch();
}

void PairMovementDialog::targetStockTypeChanged(qint64 stockType) {
    _records.target->stockType = stockType;
}

QCoro::Task<bool> PairMovementDialog::save() {
    QPointer<PairMovementDialog> self(this);
    bool valid = true;
    if (DecimalFormBox* box = _sourceNumber->formBox(); box && !box->validate())
        valid = false;
    if (DecimalFormBox* box = _targetNumber->formBox(); box && !box->validate())
        valid = false;
    if (!validateExtra())
        valid = false;
    if (!valid)
        co_return false;
    beforeSave();
    const std::optional<QString> nodeId = _in.source->id;
    const QString path = _kind == Kind::transfer ? QStringLiteral("biz/allocation/w/insert_complete.do")
                                                 : QStringLiteral("biz/allocation/bw/insert_bad.do");
    auto pending = CommonDao::doSave(path, JsonValue(stock_correction::pairBody(*_records.source, *_records.target)));
    const CommonMessage reply = co_await std::move(pending);
    if (!self || !stock_correction_form::dialogAlive(this))
        co_return false;
    if (_kind == Kind::transfer && _in.source->id != nodeId)
        co_return false;
    if (!reply.success)
        co_return false;
    InfoUtils::success(reply.message);
    const NodeOperationType type =
        _kind == Kind::transfer ? NodeOperationType::stockTransfer : NodeOperationType::qualityReturn;
    if (_in.onCompleted) {
        if (auto receipt = stock_correction::pairReceipt(type, *_records.source, *_records.target, _units))
            _in.onCompleted(*receipt);
    }
    completeWorkspaceControl(this, QVariant(true));
    co_return true;
}

// ---- the transfer ---------------------------------------------------------------------------

AllocationDialog::AllocationDialog(PairMovementInputs inputs, QWidget* parent)
    : PairMovementDialog(Kind::transfer, std::move(inputs), parent) {
    setObjectName(QStringLiteral("allocationDialog"));
    build();
}

// ---- the defect return ----------------------------------------------------------------------

BadReturnDialog::BadReturnDialog(PairMovementInputs inputs, QWidget* parent)
    : PairMovementDialog(Kind::badReturn, std::move(inputs), parent) {
    setObjectName(QStringLiteral("badReturnDialog"));
    const auto& steps = _in.target->nodeProcessList;
    if (steps && !steps->empty())
        _step = steps->front();
    _wageHint = stock_correction::unacceptedWageHint(_step.get());
    build();
}

void BadReturnDialog::addTargetExtras(QVBoxLayout* column) {
    const QString type = _in.target->type.value_or(QString());
    if (type != QStringLiteral("Outsource") && type != QStringLiteral("Purchase")) {
        SelectMasterDataConfig employe;
        employe.onChanged = [this](const BasicLocalVoPtr& record) {
            _records.target->employeId = record ? record->id : std::nullopt;
        };
        auto* picker = new SelectEmploye(std::move(employe));
        picker->setObjectName(QStringLiteral("badReturnEmploye"));
        _employe = new NodeFormField(picker, [this] {
            return _records.target->employeId && !_records.target->employeId->isEmpty();
        });
        column->addWidget(stock_correction_form::row(QStringLiteral("责任员工"), _employe, true, kPairLabelWidth, this));
    }
    const auto& steps = _in.target->nodeProcessList;
    if (steps && !steps->empty()) {
        VMComboBoxConfig box;
        for (int i = 0; i < int(steps->size()); ++i) {
            const auto& step = steps->at(std::size_t(i));
            box.items.append({QVariant(i), step ? stock_correction::processLabel(*step, *_in.source, false) : QString()});
        }
        box.value = QVariant(0);
        box.onChanged = [this](const std::optional<QVariant>& value) {
            const auto& list = _in.target->nodeProcessList;
            const int index = value ? value->toInt() : -1;
            stepPicked(list && index >= 0 && index < int(list->size()) ? list->at(std::size_t(index)) : nullptr);
        };
        _stepBox = new VMComboBox(std::move(box));
        _stepBox->setObjectName(QStringLiteral("badReturnStep"));
        column->addWidget(stock_correction_form::row(QStringLiteral("工序"), _stepBox, false, kPairLabelWidth, this));
        _wageHost = new QWidget();
        new QVBoxLayout(_wageHost);
        _wageHost->layout()->setContentsMargins(0, 0, 0, 0);
        _wageRow = stock_correction_form::row(QStringLiteral("工价"), _wageHost, false, kPairLabelWidth, this);
        column->addWidget(_wageRow);
        refreshWage();
    }
}

void BadReturnDialog::refreshWage() {
    if (!_wageRow)
        return;
    _wageRow->setVisible(_step != nullptr);
    delete _wage;
    QPointer<BadReturnDialog> self(this);
    _wage = makeDecimalInput(
        _wageTyped,
        [self](const std::optional<Decimal>& value) {
            if (self)
                self->wageTyped(value);
        },
        4, _wageHint, _wageHost);
    _wage->setObjectName(QStringLiteral("badReturnWage"));
    _wageHost->layout()->addWidget(_wage);
}

void BadReturnDialog::stepPicked(std::shared_ptr<BaseProcessVo> step) {
    _step = std::move(step);
    _wageTyped.reset();
    _wageHint = stock_correction::unacceptedWageHint(_step.get());
    refreshWage();
}

bool BadReturnDialog::validateExtra() {
    return !_employe || _employe->validate();
}

void BadReturnDialog::beforeSave() {
    // Without a responsible employee no processing record is booked.
    if (!_records.target->employeId || _records.target->employeId->isEmpty()) {
        _records.target->feedbackList.reset();
        return;
    }
    _records.target->feedbackList = std::vector<ProcessFeedbackVo>{
        stock_correction::badReturnFeedback(*_in.target, *_records.target, _step.get(), _wageTyped)};
}
