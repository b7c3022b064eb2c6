#include "components/desktop/product/forms/scrap_add_dialog.h"

#include "components/desktop/basic/batch/select_ready_batch.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/product/forms/stock_correction_form_parts.h"
#include "dao/common_dao.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "model/sys/dictionary_vo.h"
#include "utils/info_utils.h"
#include "utils/num_utils.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kScrapLabelWidth = 80;

QWidget* scrapRow(const QString& label, QWidget* control, bool required, QWidget* parent) {
    return stock_correction_form::row(label, control, required, kScrapLabelWidth, parent);
}

}  // namespace

ScrapAddDialog::ScrapAddDialog(std::shared_ptr<StockVo> stock, std::optional<QString> itemId,
                               std::optional<QString> preferredBatchId, QWidget* parent)
    : QWidget(parent), _stock(stock ? std::move(stock) : std::make_shared<StockVo>()) {
    setObjectName(QStringLiteral("scrapAddDialog"));
    setMaximumWidth(680);
    _records = stock_correction::scrapPair(itemId, *_stock);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CommonDialogTitle::Config bar;
    bar.title = QStringLiteral("不良回退");
    layout->addWidget(new CommonDialogTitle(std::move(bar), this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(20, 12, 20, 12);
    rows->setSpacing(10);

    auto* state = new DictionaryRadioButton(
        QStringLiteral("biz_stock_type"), QString::number(_records.target->stockType),
        [this](const std::optional<QString>& value) {
            _records.target->stockType = NumUtils::parseDictionaryValue(value);
        },
        [](const DictionaryVo& entry) { return stock_correction::isDefectStockTypeValue(entry.value); });
    state->setObjectName(QStringLiteral("scrapStockType"));
    rows->addWidget(scrapRow(QStringLiteral("退回状态"), state, false, body));

    InputUnitNumberConfig quantity;
    quantity.unitId = _stock->unitId;
    quantity.chainUnitId = _stock->unitId;
    quantity.isRequired = true;
    quantity.onChanged = [this](const std::optional<Decimal>& q, const std::optional<QString>& u) {
        quantityChanged(q, u);
    };
    _quantity = new InputUnitNumber2(std::move(quantity));
    _quantity->setObjectName(QStringLiteral("scrapQuantity"));
    rows->addWidget(scrapRow(QStringLiteral("数量"), _quantity, true, body));

    SelectReadyBatchConfig batch;
    batch.focusBatchId = preferredBatchId;
    for (const StockBatchVo& entry : _stock->allStockBatchList.value_or(std::vector<StockBatchVo>()))
        batch.batchList.push_back(std::make_shared<StockBatchVo>(entry));
    batch.stockType = 0;
    batch.unitId = _stock->unitId;
    batch.onChanged = [this](const std::optional<QString>& batchId) {
        _records.source->batchId = batchId;
        _records.target->batchId = batchId;
    };
    auto* batchPicker = new SelectReadyBatch(std::move(batch));
    batchPicker->setObjectName(QStringLiteral("scrapBatch"));
    rows->addWidget(scrapRow(QStringLiteral("批次号"), batchPicker, false, body));

    SelectMasterDataConfig from;
    from.warehsId = _stock->managedAreaId;
    from.onChanged = [this](const BasicLocalVoPtr& record) {
        _records.source->shelfId = record ? record->id : std::nullopt;
    };
    auto* fromShelf = new SelectShelf(std::move(from));
    fromShelf->setObjectName(QStringLiteral("scrapSourceShelf"));
    rows->addWidget(scrapRow(QStringLiteral("原库位"), fromShelf, false, body));
    SelectMasterDataConfig to;
    to.warehsId = _stock->managedAreaId;
    to.onChanged = [this](const BasicLocalVoPtr& record) {
        _records.target->shelfId = record ? record->id : std::nullopt;
    };
    auto* toShelf = new SelectShelf(std::move(to));
    toShelf->setObjectName(QStringLiteral("scrapTargetShelf"));
    rows->addWidget(scrapRow(QStringLiteral("现库位"), toShelf, false, body));
    TextInputConfig memo;
    memo.onChanged = [this](const QString& text) {
        _records.target->memo = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    auto* memoInput = new TextInput(std::move(memo));
    memoInput->setObjectName(QStringLiteral("scrapMemo"));
    rows->addWidget(scrapRow(QStringLiteral("备注"), memoInput, false, body));
    rows->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    AsyncCommonDialogButton::Config buttons;
    QPointer<ScrapAddDialog> self(this);
    buttons.onSubmit = [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto task = self->save();
        co_await std::move(task);
    };
    _footer = new AsyncCommonDialogButton(std::move(buttons), this);
    _footer->setObjectName(QStringLiteral("scrapFooter"));
    layout->addWidget(_footer);
}

void ScrapAddDialog::quantityChanged(const std::optional<Decimal>& quantity, const std::optional<QString>& unitId) {
    _records.target->number = quantity;
    _records.source->number = quantity ? std::optional<Decimal>(-*quantity) : std::nullopt;
    _records.source->unitId = unitId;
    _records.target->unitId = unitId;
}

QCoro::Task<bool> ScrapAddDialog::save() {
    QPointer<ScrapAddDialog> self(this);
    if (DecimalFormBox* box = _quantity->formBox(); box && !box->validate())
        co_return false;
    const std::optional<QString> nodeId = _stock->id;
    auto pending = CommonDao::doSave(QStringLiteral("biz/allocation/bw/insert_complete.do"),
                                     JsonValue(stock_correction::pairBody(*_records.source, *_records.target)));
    const CommonMessage reply = co_await std::move(pending);
    if (!self || !stock_correction_form::dialogAlive(this) || _stock->id != nodeId || !reply.success)
        co_return false;
    InfoUtils::success(reply.message);
    completeWorkspaceControl(this, QVariant(true));
    co_return true;
}
