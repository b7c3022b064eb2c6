#include "components/desktop/product/forms/inventory_dialog.h"

#include "components/common/product/node_operation_receipt.h"
#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/desktop/basic/batch/select_physical_batch_route.h"
#include "components/desktop/basic/batch/select_ready_batch.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/product/forms/stock_correction_form_parts.h"
#include "components/desktop/product/forms/stock_correction_logic.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "dao/common_dao.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"
#include "utils/num_utils.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kInventoryLabelWidth = 90;

QWidget* inventoryRow(const QString& label, QWidget* control, bool required, QWidget* parent) {
    return stock_correction_form::row(label, control, required, kInventoryLabelWidth, parent);
}

QString inventoryTitle(bool countMode, const QString& allocType) {
    return countMode ? QStringLiteral("盘点模式") : stock_correction::inventoryTypeLabel(allocType);
}

}  // namespace

InventoryDialog::InventoryDialog(InventoryDialogInputs inputs, QWidget* parent)
    : QWidget(parent), _in(std::move(inputs)), _units(BlocProvider::of().unitBloc()), _countMode(_in.countMode) {
    setObjectName(QStringLiteral("inventoryDialog"));
    setMaximumWidth(680);
    if (!_in.stock)
        _in.stock = std::make_shared<StockVo>();
    _record = stock_correction::inventoryRecord(_in.itemId, _in.allocType, *_in.stock, _in.fixedBatch.get(),
                                                _in.preset, _units);
    _unitQuantity = _in.stock->unitId ? _units.getUnitQuantity(_in.stock->unitId) : Decimal(1);
    _batchList = _in.stock->allStockBatchList;
    _binderServices = std::make_unique<BizTagBinderServices>(BizTagBinderServices::fromApp(this));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CommonDialogTitle::Config bar;
    QPointer<InventoryDialog> self(this);
    bar.titleView = [self](QWidget* parent) -> QWidget* {
        auto* title = new QLabel(parent);
        title->setObjectName(QStringLiteral("inventoryTitle"));
        title->setStyleSheet(QStringLiteral("font-weight:bold; font-size:15px"));
        if (self)
            self->_title = title;
        return title;
    };
    bar.extraView = [self](QWidget* parent) -> QWidget* {
        VMSwitch::Config mode;
        mode.label = QStringLiteral("盘点模式");
        mode.offStyle = QStringLiteral("color:#606266");
        mode.value = self && self->_countMode;
        mode.onChanged = [self](bool on) {
            if (self)
                self->setCountMode(on);
        };
        auto* toggle = new VMSwitch(std::move(mode), parent);
        toggle->setObjectName(QStringLiteral("inventoryModeSwitch"));
        if (self)
            self->_switch = toggle;
        return toggle;
    };
    layout->addWidget(new CommonDialogTitle(std::move(bar), this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget(scroll);
    _bodyLayout = new QVBoxLayout(holder);
    _bodyLayout->setContentsMargins(20, 12, 20, 12);
    scroll->setWidget(holder);
    layout->addWidget(scroll, 1);
    buildBody();

    // A loss offers the node's batches: load them once when the node came without.
    if (!_in.fixedBatch && !_batchList && _in.allocType == QStringLiteral("CP"))
        startDetached(loadStockBatchs());
}

InventoryDialog::~InventoryDialog() {
    delete _binder;
    _binder = nullptr;
}

bool InventoryDialog::showTagBinder() const {
    return _in.allocType == QStringLiteral("RP") && !_countMode;
}

void InventoryDialog::setCountMode(bool on) {
    _countMode = on;
    if (_switch && _switch->keptValue() != on) {
        VMSwitch::Config mode;
        mode.label = QStringLiteral("盘点模式");
        mode.offStyle = QStringLiteral("color:#606266");
        mode.value = on;
        QPointer<InventoryDialog> self(this);
        mode.onChanged = [self](bool value) {
            if (self)
                self->setCountMode(value);
        };
        _switch->setConfig(std::move(mode));
    }
    _record->batchId.reset();
    _record->batchCode.reset();
    _record->expandByBatchId.reset();
    stock_correction::applyInventoryDialogFixedBatch(*_record, _in.fixedBatch.get());
    if (!showTagBinder()) {
        _tags.clear();
        _record->tagList.reset();
    }
    buildBody();
}

void InventoryDialog::buildBody() {
    if (_title)
        _title->setText(inventoryTitle(_countMode, _in.allocType));
    delete _binder;
    _binder = nullptr;
    delete _body;
    delete _footer;
    _origin = nullptr;
    _batch = nullptr;
    _batchHost = nullptr;
    _body = new QWidget();
    _body->setObjectName(QStringLiteral("inventoryBody"));
    auto* rows = new QVBoxLayout(_body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    StockAllocationVo& record = *_record;

    if (_in.stock->name && !_in.stock->name->isEmpty())
        rows->addWidget(stock_correction_form::textRow(QStringLiteral("节点名称"), *_in.stock->name,
                                                       QStringLiteral("inventoryNodeName"), kInventoryLabelWidth,
                                                       _body));
    auto* target = new StockTypeRadioButton(record.stockType, [this](qint64 value) { stockTypeChanged(value); });
    target->setObjectName(QStringLiteral("inventoryStockType"));
    rows->addWidget(inventoryRow(QStringLiteral("盘存目标"), target, false, _body));

    InputUnitNumberConfig quantity;
    quantity.amount = record.number;
    quantity.unitId = record.unitId;
    quantity.chainUnitId = _in.stock->unitId;
    quantity.isRequired = true;
    quantity.onChanged = [this](const std::optional<Decimal>& q, const std::optional<QString>& u) {
        _record->number = q;
        _record->unitId = u;
        refreshBinder();
    };
    _quantity = new InputUnitNumber2(std::move(quantity));
    _quantity->setObjectName(QStringLiteral("inventoryQuantity"));
    if (_countMode) {
        _origin = new QLabel();
        _origin->setObjectName(QStringLiteral("inventoryOrigin"));
        _origin->setMinimumHeight(30);
        rows->addWidget(inventoryRow(QStringLiteral("原结存"), _origin, false, _body));
        refreshOrigin();
        rows->addWidget(inventoryRow(QStringLiteral("现结存"), _quantity, true, _body));
    } else {
        rows->addWidget(inventoryRow(stock_correction::inventoryTypeLabel(_in.allocType) + QStringLiteral("数量"),
                                     _quantity, true, _body));
        InputUnitNumberConfig weight;
        weight.amount = record.secNumber;
        weight.unitId = record.secUnitId;
        weight.unitType = QStringLiteral("W");
        weight.onChanged = [this](const std::optional<Decimal>& q, const std::optional<QString>& u) {
            _record->secNumber = q;
            _record->secUnitId = u;
        };
        auto* weightInput = new InputUnitNumber2(std::move(weight));
        weightInput->setObjectName(QStringLiteral("inventoryWeight"));
        rows->addWidget(inventoryRow(QStringLiteral("重量"), weightInput, false, _body));
        _batchHost = new QWidget();
        new QVBoxLayout(_batchHost);
        _batchHost->layout()->setContentsMargins(0, 0, 0, 0);
        rows->addWidget(inventoryRow(QStringLiteral("批次号"), _batchHost, false, _body));
        rebuildBatchField();
    }
    SelectMasterDataConfig shelf;
    shelf.value = record.shelfId;
    shelf.warehsId = _in.stock->managedAreaId;
    shelf.onChanged = [this](const BasicLocalVoPtr& chosen) {
        _record->shelfId = chosen ? chosen->id : std::nullopt;
        refreshBinder();
    };
    auto* shelfPicker = new SelectShelf(std::move(shelf));
    shelfPicker->setObjectName(QStringLiteral("inventoryShelf"));
    rows->addWidget(inventoryRow(QStringLiteral("库位"), shelfPicker, false, _body));
    TextInputConfig memo;
    memo.value = record.memo.value_or(QString());
    memo.onChanged = [this](const QString& text) {
        _record->memo = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    auto* memoInput = new TextInput(std::move(memo));
    memoInput->setObjectName(QStringLiteral("inventoryMemo"));
    rows->addWidget(inventoryRow(QStringLiteral("备注"), memoInput, false, _body));
    if (showTagBinder()) {
        _binder = new BizTagBinder(*_binderServices, binderOptions(), nullptr, _body);
        _binder->setObjectName(QStringLiteral("inventoryTagBinder"));
        rows->addWidget(_binder);
    }
    rows->addStretch(1);
    _bodyLayout->addWidget(_body);

    AsyncCommonDialogButton::Config buttons;
    buttons.submitText = _countMode ? QStringLiteral("提交") : QStringLiteral("保存");
    QPointer<InventoryDialog> self(this);
    buttons.onSubmit = [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto task = self->save();
        co_await std::move(task);
    };
    _footer = new AsyncCommonDialogButton(std::move(buttons), this);
    _footer->setObjectName(QStringLiteral("inventoryFooter"));
    layout()->addWidget(_footer);
}

void InventoryDialog::rebuildBatchField() {
    if (!_batchHost)
        return;
    delete _batch;
    _batch = nullptr;
    if (_in.fixedBatch) {
        auto* text = new QLabel(stock_correction::inventoryDialogFixedBatchText(*_in.fixedBatch), _batchHost);
        text->setObjectName(QStringLiteral("inventoryFixedBatch"));
        text->setMinimumHeight(30);
        _batch = text;
    } else if (_in.allocType == QStringLiteral("RP")) {
        SelectInventoryBatchConfig config;
        config.nodeId = _in.stock->id.value_or(QString());
        config.itemId = _in.itemId;
        config.routeNodeIds = _in.routeNodeIds;
        config.batchId = _record->batchId;
        config.onChanged = [this](const std::shared_ptr<MatBatchVo>& batch) {
            _record->batchId = batch ? batch->id : std::nullopt;
            _record->batchCode = batch ? std::optional<QString>(batch->code) : std::nullopt;
            refreshBinder();
        };
        _batch = new SelectInventoryBatch(std::move(config), _batchHost);
        _batch->setObjectName(QStringLiteral("inventorySurplusBatch"));
    } else {
        SelectReadyBatchConfig config;
        config.batchId = _record->batchId;
        config.focusBatchId = _in.preferredBatchId;
        for (const StockBatchVo& batch : _batchList.value_or(std::vector<StockBatchVo>()))
            config.batchList.push_back(std::make_shared<StockBatchVo>(batch));
        config.stockType = _record->stockType;
        config.unitId = _in.stock->unitId;
        config.onChanged = [this](const std::optional<QString>& batchId) {
            _record->batchId = batchId;
            _record->expandByBatchId.reset();
            refreshBinder();
        };
        config.onBatchChanged = [this](const StockEntryPtr& entry) {
            _record->batchCode = entry && entry->matBatchVo ? std::optional<QString>(entry->matBatchVo->code)
                                                            : std::optional<QString>(QString());
        };
        _batch = new SelectReadyBatch(std::move(config), _batchHost);
        _batch->setObjectName(QStringLiteral("inventoryLossBatch"));
    }
    _batchHost->layout()->addWidget(_batch);
}

void InventoryDialog::stockTypeChanged(qint64 stockType) {
    if (_record->stockType == stockType)
        return;
    _record->stockType = stockType;
    refreshOrigin();
    if (_in.allocType == QStringLiteral("CP") && !_in.fixedBatch)
        rebuildBatchField();
}

void InventoryDialog::refreshOrigin() {
    if (!_origin)
        return;
    const Decimal balance =
        stock_correction::inventoryBalanceOnRecord(*_in.stock, _record->stockType, _in.stock->allStockBatchList);
    _origin->setText(NumUtils::DecimalToString(balance, 6, QStringLiteral("0"), _unitQuantity));
}

QCoro::Task<> InventoryDialog::loadStockBatchs() {
    QPointer<InventoryDialog> self(this);
    const QString stockId = _in.stock->id.value_or(QString());
    std::optional<JsonArray> list;
    try {
        auto load = CommonDao::loadListByUrl(QStringLiteral("biz/stock/r/load_stock_batchs.ajax"),
                                             JsonObject{{QStringLiteral("stockId"), JsonValue(stockId)}});
        list = co_await std::move(load);
    } catch (...) {
        // A failed load leaves the list missing; the client has shown why.
        co_return;
    }
    if (!self || !stock_correction_form::dialogAlive(this))
        co_return;
    std::vector<StockBatchVo> batches;
    for (const JsonValue& item : list.value_or(JsonArray()))
        batches.push_back(StockBatchVo::fromJson(item));
    _batchList = std::move(batches);
    rebuildBatchField();
}

BizTagBinderOptions InventoryDialog::binderOptions() {
    QPointer<InventoryDialog> self(this);
    return stock_correction_form::inventoryBinderOptions(
        *_record, *_in.stock, _tags,
        [self](const BizTagList& tags) {
            if (self)
                self->_tags = tags;
        },
        _units);
}

void InventoryDialog::refreshBinder() {
    if (!_binder)
        return;
    BizTagBinderOptions options = binderOptions();
    const BizTagBinderOptions& shown = _binder->options();
    if (!(BizTagBinderTarget::of(options) == BizTagBinderTarget::of(shown)) ||
        options.totalNumber != shown.totalNumber || options.batchCode != shown.batchCode)
        _binder->setOptions(std::move(options));
}

void InventoryDialog::applyTagContext() {
    stock_correction_form::applyInventoryTagContext(_tags, *_record, *_in.stock, _units);
}

QCoro::Task<bool> InventoryDialog::save() {
    QPointer<InventoryDialog> self(this);
    if (DecimalFormBox* box = _quantity->formBox(); box && !box->validate())
        co_return false;
    _record->allocType = _in.allocType;
    if (showTagBinder()) {
        applyTagContext();
        std::vector<BizTagVo> tags;
        for (const BizTagRef& tag : _tags) {
            if (tag)
                tags.push_back(*tag);
        }
        _record->tagList = tags.empty() ? std::nullopt : std::optional<std::vector<BizTagVo>>(std::move(tags));
    } else {
        _record->tagList.reset();
    }
    const std::optional<QString> nodeId = _in.stock->id;
    auto pending = CommonDao::doSave(QStringLiteral("biz/allocation/pw/inventory.do"),
                                     JsonValue(stock_correction::inventoryBody(*_record, _countMode)));
    const CommonMessage reply = co_await std::move(pending);
    if (!self || !stock_correction_form::dialogAlive(this) || _in.stock->id != nodeId || !reply.success)
        co_return false;
    InfoUtils::success(reply.message);
    if (_in.onCompleted) {
        if (auto receipt = stock_correction::inventoryReceipt(*_record, _countMode, _units))
            _in.onCompleted(*receipt);
    }
    completeWorkspaceControl(this, QVariant(true));
    co_return true;
}
