#include "components/mobile/product/forms/inventory_dialog_mobile.h"

#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/product/forms/flow_form_layout.h"
#include "components/desktop/product/forms/stock_correction_form_parts.h"
#include "components/desktop/product/forms/stock_correction_logic.h"
#include "components/desktop/product/tag/biz_tag_binder_logic.h"
#include "components/mobile/common/form/base_local_select.h"
#include "components/mobile/common/form/batch/select_recent_shipment_batch_mobile.h"
#include "components/mobile/common/form/batch/select_stock_batch_mobile.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/form/form_text_fields.h"
#include "components/mobile/common/form/text_input_mobile.h"
#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "components/mobile/product/forms/stock_correction_mobile_parts.h"
#include "components/mobile/product/tag/biz_tag_binder_mobile.h"
#include "components/mobile/product/tag/biz_tag_stock_bind_page_mobile.h"
#include "dao/common_dao.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "model/sys/basic_local_vo.h"
#include "model/sys/dictionary_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"
#include "utils/num_utils.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QString inventoryMobileTitle(bool countMode, const QString& allocType) {
    return countMode ? QStringLiteral("盘点模式") : stock_correction::inventoryTypeLabel(allocType);
}

VMSwitch::Config inventoryMobileSwitchConfig(bool on, std::function<void(bool)> onChanged) {
    VMSwitch::Config mode;
    mode.label = QStringLiteral("盘点模式");
    mode.offStyle = QStringLiteral("color:#606266");
    mode.value = on;
    mode.onChanged = std::move(onChanged);
    return mode;
}

}  // namespace

InventoryDialogMobile::InventoryDialogMobile(InventoryDialogInputs inputs, QWidget* parent)
    : QWidget(parent), _in(std::move(inputs)), _units(BlocProvider::of().unitBloc()), _inventoryMode(_in.countMode) {
    setObjectName(QStringLiteral("inventoryDialogMobile"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#inventoryDialogMobile{background:#F3F4F6;}"));
    if (!_in.stock)
        _in.stock = std::make_shared<StockVo>();
    // The page has no preset quantity and no fixed batch.
    _in.preset.reset();
    _in.fixedBatch.reset();
    _record = stock_correction::inventoryRecord(_in.itemId, _in.allocType, *_in.stock, nullptr, std::nullopt, _units);
    _batchList = _in.stock->allStockBatchList;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QPointer<InventoryDialogMobile> self(this);
    _switch = new VMSwitch(inventoryMobileSwitchConfig(_inventoryMode,
                                                       [self](bool on) {
                                                           if (self)
                                                               self->setInventoryMode(on);
                                                       }));
    _switch->setObjectName(QStringLiteral("inventoryMobileModeSwitch"));
    layout->addWidget(stock_correction_mobile::appBar(this, inventoryMobileTitle(_inventoryMode, _in.allocType),
                                                      QStringLiteral("inventoryMobile"), _switch, &_title));

    _body = stock_correction_mobile::scrolledContent(this, QStringLiteral("inventoryMobileContent"), &_content);
    rebuild();

    // A loss offers the node's batches: load them once when the node came without.
    if (!_batchList && _in.allocType == QStringLiteral("CP"))
        startDetached(loadStockBatchs());
}

InventoryDialogMobile::~InventoryDialogMobile() {
    flowFormReleaseFocus(this);
    delete _binder;
    _binder = nullptr;
}

bool InventoryDialogMobile::showTagBinder() const {
    return _in.allocType == QStringLiteral("RP") && !_inventoryMode;
}

void InventoryDialogMobile::setInventoryMode(bool on) {
    _inventoryMode = on;
    if (_switch && _switch->keptValue() != on) {
        QPointer<InventoryDialogMobile> self(this);
        _switch->setConfig(inventoryMobileSwitchConfig(on, [self](bool value) {
            if (self)
                self->setInventoryMode(value);
        }));
    }
    _record->batchId.reset();
    _record->batchCode.reset();
    _record->expandByBatchId.reset();
    if (!showTagBinder()) {
        _tags.clear();
        _record->tagList.reset();
    }
    rebuild();
}

QString InventoryDialogMobile::originAmountText() const {
    const StockVo& node = *_in.stock;
    const qint64 stockType = _inventoryMode ? _record->stockType : 0;
    const Decimal balance = stock_correction::inventoryBalanceOnRecord(node, stockType, _batchList);
    if (node.unitId && !node.unitId->isEmpty())
        return _units.amountToStringByUnit(balance, node.unitId, 6);
    return NumUtils::DecimalToString(balance, 6, QStringLiteral("0"));
}

void InventoryDialogMobile::rebuild() {
    _title->setText(inventoryMobileTitle(_inventoryMode, _in.allocType));
    flowFormReleaseFocus(_content);
    delete _binder;
    _binder = nullptr;
    while (QLayoutItem* item = _body->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _origin = nullptr;
    _quantity = nullptr;
    _batchHost = nullptr;
    _batch = nullptr;
    _submit = nullptr;

    const StockVo& node = *_in.stock;
    StockAllocationVo& record = *_record;
    QList<QWidget*> rows;
    if (node.name && !node.name->isEmpty()) {
        auto* name = new FormTextReadonly(*node.name);
        name->setObjectName(QStringLiteral("inventoryMobileNodeName"));
        rows << new FormLabelMobile(QStringLiteral("节点名称"), name);
    }
    DictionaryComboBoxConfig target;
    target.type = QStringLiteral("biz_stock_type");
    target.value = QString::number(record.stockType);
    target.clearable = true;
    target.isExpanded = true;
    QPointer<InventoryDialogMobile> self(this);
    target.onChanged = [self](const std::optional<DictionaryVo>& entry) {
        if (self)
            self->stockTypeChanged(entry ? NumUtils::parseDictionaryValue(entry->value) : 0);
    };
    auto* targetBox = new DictionaryComboBox(std::move(target));
    targetBox->setObjectName(QStringLiteral("inventoryMobileStockType"));
    rows << new FormLabelMobile(QStringLiteral("盘存目标"), targetBox);

    InputUnitNumberConfig quantity;
    quantity.amount = record.number;
    quantity.unitId = record.unitId;
    quantity.chainUnitId = node.unitId;
    quantity.isRequired = true;
    quantity.onChanged = [self](const std::optional<Decimal>& q, const std::optional<QString>& u) {
        if (!self)
            return;
        self->_record->number = q;
        self->_record->unitId = u;
        self->refreshBinder();
    };
    _quantity = new InputUnitNumber2(std::move(quantity));
    _quantity->setObjectName(QStringLiteral("inventoryMobileQuantity"));
    if (_inventoryMode) {
        _origin = new FormTextReadonly(originAmountText());
        _origin->setObjectName(QStringLiteral("inventoryMobileOrigin"));
        rows << new FormLabelMobile(QStringLiteral("原结存"), _origin);
        rows << new FormLabelMobile(QStringLiteral("现结存"), _quantity, false, true);
    } else {
        rows << new FormLabelMobile(stock_correction::inventoryTypeLabel(_in.allocType) + QStringLiteral("数量"),
                                    _quantity, false, true);
        InputUnitNumberConfig weight;
        weight.amount = record.secNumber;
        weight.unitId = record.secUnitId;
        weight.unitType = QStringLiteral("W");
        weight.onChanged = [self](const std::optional<Decimal>& q, const std::optional<QString>& u) {
            if (!self)
                return;
            self->_record->secNumber = q;
            self->_record->secUnitId = u;
        };
        auto* weightInput = new InputUnitNumber2(std::move(weight));
        weightInput->setObjectName(QStringLiteral("inventoryMobileWeight"));
        rows << new FormLabelMobile(QStringLiteral("重量"), weightInput);
        _batchHost = new QWidget();
        auto* host = new QVBoxLayout(_batchHost);
        host->setContentsMargins(0, 0, 0, 0);
        rows << new FormLabelMobile(QStringLiteral("批次号"), _batchHost);
    }
    BaseLocalSelectOptions shelf;
    shelf.value = record.shelfId;
    const std::optional<QString> area = node.managedAreaId;
    shelf.voTest = [area](const BasicLocalVoPtr& choice) {
        return choice && select_master_data::shelfMatches(*choice, area);
    };
    shelf.onChanged = [self](const BasicLocalVoPtr& choice) {
        if (!self)
            return;
        self->_record->shelfId = choice ? choice->id : std::nullopt;
        self->refreshBinder();
    };
    auto* shelfPicker = new BaseLocalSelect(QStringLiteral("库位"), QStringLiteral("shelf"), std::move(shelf));
    shelfPicker->setObjectName(QStringLiteral("inventoryMobileShelf"));
    rows << new FormLabelMobile(QStringLiteral("库位"), shelfPicker);
    TextInputMobileConfig memo;
    memo.text = record.memo;
    memo.onChanged = [self](const QString& text) {
        if (self)
            self->_record->memo = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    auto* memoInput = new TextInputMobile(std::move(memo));
    memoInput->setObjectName(QStringLiteral("inventoryMobileMemo"));
    rows << new FormLabelMobile(QStringLiteral("备注"), memoInput);

    auto* card = new InwarehsMobileCard(QStringLiteral("盘存信息"),
                                        style()->standardIcon(QStyle::SP_FileDialogDetailedView), rows);
    card->setObjectName(QStringLiteral("inventoryMobileInfo"));
    _body->addWidget(card);
    rebuildBatchField();

    if (showTagBinder()) {
        BizTagStockBindPageMobile::Services services = BizTagStockBindPageMobile::Services::fromApp(this);
        services.binder.scanHub = services.scanHub;
        BizTagBinderOptions options = stock_correction_form::inventoryBinderOptions(
            *_record, node, _tags,
            [self](const BizTagList& tags) {
                if (self)
                    self->_tags = tags;
            },
            _units);
        _binder = new BizTagBinderMobile(services.binder, std::move(options), nullptr, _content);
        _binder->setObjectName(QStringLiteral("inventoryMobileBinder"));
        _body->addWidget(_binder);
    }

    _submit = stock_correction_mobile::mainButton(_inventoryMode ? QStringLiteral("提交") : QStringLiteral("保存"),
                                                  QStringLiteral("inventoryMobileSubmit"), _content);
    _submit->setEnabled(!_submitting);
    connect(_submit, &QPushButton::clicked, this, [this] {
        startDetached([](QPointer<InventoryDialogMobile> page) -> QCoro::Task<> {
            if (!page)
                co_return;
            auto pending = page->submit();
            co_await std::move(pending);
        }(this));
    });
    _body->addSpacing(12);
    _body->addWidget(_submit);
    _body->addStretch(1);
}

void InventoryDialogMobile::rebuildBatchField() {
    if (!_batchHost)
        return;
    delete _batch;
    _batch = nullptr;
    QPointer<InventoryDialogMobile> self(this);
    if (_in.allocType == QStringLiteral("RP")) {
        SelectInventoryBatchMobileConfig config;
        config.nodeId = _in.stock->id.value_or(QString());
        config.itemId = _in.itemId;
        config.routeNodeIds = _in.routeNodeIds;
        config.batchId = _record->batchId;
        config.onChanged = [self](const std::shared_ptr<MatBatchVo>& batch) {
            if (!self)
                return;
            self->_record->batchId = batch ? batch->id : std::nullopt;
            self->_record->batchCode = batch ? std::optional<QString>(batch->code) : std::nullopt;
            self->refreshBinder();
        };
        _batch = new SelectInventoryBatchMobile(config, _batchHost);
        _batch->setObjectName(QStringLiteral("inventoryMobileSurplusBatch"));
    } else {
        SelectReadyBatchMobileConfig config;
        config.preferredBatchId = _in.preferredBatchId;
        config.batchId = _record->batchId;
        config.batchs = flowFormStockEntries(_batchList);
        config.unitId = _in.stock->unitId;
        config.stockType = _record->stockType;
        config.onChanged = [self](const std::optional<QString>& batchId) {
            if (!self)
                return;
            self->_record->batchId = batchId;
            self->_record->expandByBatchId.reset();
        };
        config.onBatchChanged = [self](const MobileStockEntry& entry) {
            if (self)
                self->_record->batchCode = entry && entry->matBatchVo ? std::optional<QString>(entry->matBatchVo->code)
                                                                      : std::optional<QString>(QString());
        };
        _batch = new SelectReadyBatchMobile(std::move(config), _batchHost);
        _batch->setObjectName(QStringLiteral("inventoryMobileLossBatch"));
    }
    _batchHost->layout()->addWidget(_batch);
}

void InventoryDialogMobile::stockTypeChanged(qint64 stockType) {
    if (_record->stockType == stockType)
        return;
    _record->stockType = stockType;
    if (_origin)
        _origin->textView()->setText(originAmountText());
    if (_in.allocType == QStringLiteral("CP"))
        rebuildBatchField();
}

void InventoryDialogMobile::refreshBinder() {
    if (!_binder)
        return;
    QPointer<InventoryDialogMobile> self(this);
    BizTagBinderOptions options = stock_correction_form::inventoryBinderOptions(
        *_record, *_in.stock, _tags,
        [self](const BizTagList& tags) {
            if (self)
                self->_tags = tags;
        },
        _units);
    const BizTagBinderOptions& shown = _binder->options();
    if (!(BizTagBinderTarget::of(options) == BizTagBinderTarget::of(shown)) ||
        options.totalNumber != shown.totalNumber || options.batchCode != shown.batchCode)
        _binder->setOptions(std::move(options));
}

QCoro::Task<> InventoryDialogMobile::loadStockBatchs() {
    QPointer<InventoryDialogMobile> self(this);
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
    if (!self)
        co_return;
    std::vector<StockBatchVo> batches;
    for (const JsonValue& item : list.value_or(JsonArray()))
        batches.push_back(StockBatchVo::fromJson(item));
    _batchList = std::move(batches);
    rebuildBatchField();
    if (_origin)
        _origin->textView()->setText(originAmountText());
    Q_EMIT batchesLoaded();
}

QCoro::Task<bool> InventoryDialogMobile::submit() {
    QPointer<InventoryDialogMobile> self(this);
    if (_submitting)
        co_return false;
    if (DecimalFormBox* box = _quantity ? _quantity->formBox() : nullptr; box && !box->validate())
        co_return false;
    _record->allocType = _in.allocType;
    if (showTagBinder()) {
        stock_correction_form::applyInventoryTagContext(_tags, *_record, *_in.stock, _units);
        std::vector<BizTagVo> tags;
        for (const BizTagRef& tag : _tags) {
            if (tag)
                tags.push_back(*tag);
        }
        _record->tagList = tags.empty() ? std::nullopt : std::optional<std::vector<BizTagVo>>(std::move(tags));
    } else {
        _record->tagList.reset();
    }
    // One request at a time.
    _submitting = true;
    if (_submit)
        _submit->setEnabled(false);
    const std::shared_ptr<StockAllocationVo> record = _record;
    const bool countMode = _inventoryMode;
    auto pending = CommonDao::doSave(QStringLiteral("biz/allocation/pw/inventory.do"),
                                     JsonValue(stock_correction::inventoryBody(*record, countMode)));
    CommonMessage reply;
    try {
        reply = co_await std::move(pending);
    } catch (...) {
        if (self) {
            self->_submitting = false;
            if (self->_submit)
                self->_submit->setEnabled(true);
        }
        throw;
    }
    if (!self)
        co_return false;
    _submitting = false;
    if (_submit)
        _submit->setEnabled(true);
    if (!reply.success)
        co_return false;
    InfoUtils::success(reply.message);
    if (_in.onCompleted) {
        if (auto receipt = stock_correction::inventoryReceipt(*record, countMode, _units))
            _in.onCompleted(*receipt);
    }
    if (Navigator* navigator = Navigator::of(this))
        navigator->maybePop(QVariant(true));
    co_return true;
}
