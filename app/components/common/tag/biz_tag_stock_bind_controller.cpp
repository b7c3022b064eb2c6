#include "components/common/tag/biz_tag_stock_bind_controller.h"

#include "components/common/tag/nfc_card_no.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "utils/errors.h"

#include <QPointer>
#include <exception>
#include <utility>

namespace {

bool bizTagStockBindPresent(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

bool bizTagStockBindSame(const std::optional<QString>& a, const std::optional<QString>& b) {
    return bizTagStockBindPresent(a) && bizTagStockBindPresent(b) && *a == *b;
}

}  // namespace

// ---- BizTagStockBindLogic ----

QString BizTagStockBindLogic::batchKey(const StockBatchVo& batch) {
    return batch.batchId.value_or(QStringLiteral("_default")) + u'_' + QString::number(batch.stockType);
}

QString BizTagStockBindLogic::batchCode(const StockBatchVo& batch) {
    if (batch.matBatchVo && !batch.matBatchVo->code.isEmpty())
        return batch.matBatchVo->code;
    return defaultBatchCode;
}

std::vector<StockBatchVo> BizTagStockBindLogic::usableBatches(const std::vector<StockBatchVo>& batches) {
    std::vector<StockBatchVo> usable;
    for (const StockBatchVo& batch : batches)
        if (batch.stockType == 0 && batch.amount > Decimal(0))
            usable.push_back(batch);
    return usable;
}

std::optional<StockBatchVo> BizTagStockBindLogic::wholeStockBatch(const StockVo& stock) {
    if (!(stock.stockAmount > Decimal(0)))
        return std::nullopt;
    StockBatchVo batch(stock.id.value_or(QString()), QString());
    batch.stockType = 0;
    batch.amount = stock.stockAmount;
    return batch;
}

int BizTagStockBindLogic::preselectedIndex(const std::vector<StockBatchVo>& batches,
                                           const std::optional<QString>& batchId, bool defaultBatch) {
    if (batches.empty())
        return -1;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        const StockBatchVo& batch = batches[i];
        const bool match = defaultBatch
                               ? !batch.batchId || (!batch.matBatchVo && batch.batchCode.trimmed().isEmpty())
                               : batch.batchId == batchId;
        if (match)
            return static_cast<int>(i);
    }
    return 0;
}

bool BizTagStockBindLogic::containsTag(const std::map<QString, BizTagList>& cards, const BizTagVo& tag) {
    for (const auto& [key, list] : cards) {
        for (const BizTagRef& held : list) {
            if (held &&
                (bizTagStockBindSame(held->id, tag.id) || bizTagStockBindSame(held->tagNo, tag.tagNo) ||
                 bizTagStockBindSame(held->cardNo, tag.cardNo)))
                return true;
        }
    }
    return false;
}

// ---- BizTagStockBindController ----

BizTagStockBindController::BizTagStockBindController(Setup setup, Operations operations, QObject* parent)
    : QObject(parent), _setup(std::move(setup)), _ops(std::move(operations)) {
    if (!_setup.stock)
        throw ArgumentError(QStringLiteral("card issuing needs a stock record"));
}

QCoro::Task<> BizTagStockBindController::load(std::function<bool()> current) {
    QPointer<BizTagStockBindController> self(this);
    StockVo& stock = *_setup.stock;
    std::vector<StockBatchVo> all = stock.allStockBatchList.value_or(std::vector<StockBatchVo>());
    if (all.empty() && bizTagStockBindPresent(stock.id) && _ops.loadBatches) {
        std::optional<JsonArray> reply;
        try {
            QCoro::Task<std::optional<JsonArray>> request = _ops.loadBatches(*stock.id);
            reply = co_await std::move(request);
        } catch (...) {
            // The request layer has shown its message: no batches.
            reply.reset();
        }
        if (!self || (current && !current()))
            co_return;
        if (reply) {
            for (const JsonValue& element : *reply) {
                try {
                    all.push_back(StockBatchVo::fromJson(element));
                } catch (const FormatException&) {
                    // A row without a node is no batch of this node.
                }
            }
        }
        stock.allStockBatchList = all;
    }
    std::vector<StockBatchVo> usable = BizTagStockBindLogic::usableBatches(all);
    if (!usable.empty() && _ops.hydrateBatches) {
        std::vector<std::shared_ptr<StockBatchVo>> shared;
        for (const StockBatchVo& batch : usable)
            shared.push_back(std::make_shared<StockBatchVo>(batch));
        try {
            QCoro::Task<> hydrate = _ops.hydrateBatches(shared);
            co_await std::move(hydrate);
        } catch (...) {
            // Without batch records the batches show as default ones.
        }
        if (!self)
            co_return;
        usable.clear();
        for (const auto& batch : shared)
            usable.push_back(*batch);
    }
    if (!self || (current && !current()))
        co_return;
    if (usable.empty()) {
        if (std::optional<StockBatchVo> whole = BizTagStockBindLogic::wholeStockBatch(stock))
            usable.push_back(*whole);
    }
    _batches = std::move(usable);
    if (!_selectedKey && !_batches.empty()) {
        const int index = _setup.mobile ? 0
                                        : BizTagStockBindLogic::preselectedIndex(_batches, _setup.batchId,
                                                                                 _setup.defaultBatch);
        _selectedKey = BizTagStockBindLogic::batchKey(_batches[static_cast<std::size_t>(index)]);
    }
    _loading = false;
    Q_EMIT changed();
}

const StockBatchVo* BizTagStockBindController::selectedBatch() const {
    if (!_selectedKey)
        return nullptr;
    for (const StockBatchVo& batch : _batches)
        if (BizTagStockBindLogic::batchKey(batch) == *_selectedKey)
            return &batch;
    return nullptr;
}

BizTagList BizTagStockBindController::cards(const QString& key) const {
    const auto found = _cards.find(key);
    return found != _cards.end() ? found->second : BizTagList();
}

void BizTagStockBindController::selectBatch(const QString& key) {
    if (_selectedKey == key)
        return;
    _selectedKey = key;
    Q_EMIT changed();
}

void BizTagStockBindController::setCards(const QString& key, BizTagList cards) {
    _cards[key] = std::move(cards);
}

Decimal BizTagStockBindController::batchQuantity(const StockBatchVo& batch) const {
    return _ops.byAmount ? _ops.byAmount(batch.amount, stock().unitId) : batch.amount;
}

BizTagBindingContext BizTagStockBindController::batchContext(const StockBatchVo& batch) const {
    BizTagBindingContext context;
    context.nodeId = stock().id;
    context.belongItemId = _setup.itemId;
    context.batchId = batch.batchId;
    if (batch.matBatchVo)
        context.batchCode = batch.matBatchVo->code;
    context.partName = stock().partName;
    context.unitId = stock().unitId;
    context.forceUnit = !_setup.mobile;
    context.sts = QStringLiteral("Y");
    context.tagStatusType = QStringLiteral("STOCK");
    context.keepTagShelf = true;
    context.amountConverter = _ops.toAmount;
    context.quantityNormalizer = _ops.quantityNormalizer;
    return context;
}

void BizTagStockBindController::applyBatchContext(const BizTagList& cards, const StockBatchVo& batch) const {
    const BizTagBindingContext context = batchContext(batch);
    BizTagBindingLogic::applyContextToAll(cards, context);
    // A quantity whose unit cannot be converted has no real amount.
    for (const BizTagRef& card : cards) {
        if (!card->number || !_ops.toAmount) {
            card->realAmount.reset();
            continue;
        }
        try {
            card->realAmount = _ops.toAmount(*card->number, card->unitId);
        } catch (const StateError&) {
            card->realAmount.reset();
        }
    }
}

void BizTagStockBindController::setWriting(bool writing) {
    if (_writing == writing)
        return;
    _writing = writing;
    Q_EMIT changed();
}

QCoro::Task<bool> BizTagStockBindController::handleScan(QString cardNo, std::function<bool()> current) {
    if (_loading)
        co_return true;
    const StockBatchVo* batch = selectedBatch();
    if (!batch) {
        if (_ops.warning)
            _ops.warning(QStringLiteral("请先选择要发卡的批次"));
        co_return true;
    }
    QCoro::Task<> add = addScannedCard(std::move(cardNo), *batch, std::move(current));
    co_await std::move(add);
    co_return true;
}

QCoro::Task<> BizTagStockBindController::addScannedCard(QString cardNo, StockBatchVo batch,
                                                        std::function<bool()> current) {
    std::optional<QString> number;
    if (_setup.mobile) {
        const QString trimmed = cardNo.trimmed();
        if (!trimmed.isEmpty())
            number = trimmed;
    } else {
        number = NfcCardNo::normalize(cardNo);
        if (!number && !cardNo.trimmed().isEmpty() && _ops.warning)
            _ops.warning(QStringLiteral("卡号必须为14位十六进制字符"));
    }
    if (!number || _writing)
        co_return;
    QPointer<BizTagStockBindController> self(this);
    setWriting(true);
    QString failure;
    try {
        BizTagVo request;
        request.tagType = QStringLiteral("NFC");
        request.tagNo = *number;
        request.cardNo = *number;
        request.defaultBatch = false;
        request.unitId = stock().unitId;
        QCoro::Task<BizTagDao::TagReply> fetch = _ops.fetchTag(request);
        const BizTagDao::TagReply reply = co_await std::move(fetch);
        if (!self)
            co_return;
        if (current && !current()) {
            setWriting(false);
            co_return;
        }
        if (!reply.envelope.success) {
            if (_ops.error)
                _ops.error(reply.envelope.message);
            setWriting(false);
            co_return;
        }
        auto card = std::make_shared<BizTagVo>(reply.tag.value_or(request));
        if (BizTagStockBindLogic::containsTag(_cards, *card)) {
            if (_ops.warning)
                _ops.warning(QStringLiteral("该卡片已经在当前发卡单中"));
            setWriting(false);
            co_return;
        }
        const QString key = BizTagStockBindLogic::batchKey(batch);
        BizTagList list = cards(key);
        list.push_back(card);
        // The desktop forces the stock's unit, so the shares follow its rule.
        list = BizTagBindingLogic::splitEvenly(list, batchQuantity(batch), _ops.quantityNormalizer,
                                               stock().unitId, {}, !_setup.mobile);
        applyBatchContext(list, batch);
        _cards[key] = list;
        _writing = false;
        Q_EMIT changed();
        co_return;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!self)
        co_return;
    if (_ops.error)
        _ops.error(QStringLiteral("标签创建失败：") + failure);
    setWriting(false);
}

QCoro::Task<bool> BizTagStockBindController::save(std::function<bool()> current) {
    if (_loading || _saving)
        co_return false;
    std::vector<BizTagVo> all;
    for (const StockBatchVo& batch : _batches) {
        const BizTagList list = cards(BizTagStockBindLogic::batchKey(batch));
        applyBatchContext(list, batch);
        if (BizTagBindingLogic::sumNumber(list) > batchQuantity(batch)) {
            if (_ops.warning)
                _ops.warning(BizTagStockBindLogic::batchCode(batch) +
                             QStringLiteral(" 的标签数量合计超过库存数量"));
            co_return false;
        }
        for (const BizTagRef& card : list)
            all.push_back(*card);
    }
    if (all.empty()) {
        if (_ops.warning)
            _ops.warning(QStringLiteral("请先绑定标签"));
        co_return false;
    }
    QPointer<BizTagStockBindController> self(this);
    _saving = true;
    Q_EMIT changed();
    CommonMessage reply;
    try {
        QCoro::Task<CommonMessage> post = _ops.saveTags(std::move(all));
        reply = co_await std::move(post);
    } catch (...) {
        // No reply: the request layer has shown its message; the user may try again.
        reply = CommonMessage(false, QString());
    }
    if (!self || (current && !current()))
        co_return false;
    if (reply.success) {
        if (_ops.success)
            _ops.success(reply.message);
        co_return true;
    }
    if (_ops.error && !reply.message.isEmpty())
        _ops.error(reply.message);
    _saving = false;
    Q_EMIT changed();
    co_return false;
}
