#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"
#include "dao/biz_tag_dao.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "model/sys/common_message.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The batch rules of card issuing, without a screen.
class BizTagStockBindLogic {
public:
    static inline const QString defaultBatchCode = QStringLiteral("默认批次");

    // The batch id (or "_default"), "_" and the stock type.
    static QString batchKey(const StockBatchVo& batch);
    // The code of the batch record when it has one, else "默认批次".
    static QString batchCode(const StockBatchVo& batch);
    // Qualified stock (type 0) above zero.
    static std::vector<StockBatchVo> usableBatches(const std::vector<StockBatchVo>& batches);
    // The whole stock as one batch without id; none without stock.
    static std::optional<StockBatchVo> wholeStockBatch(const StockVo& stock);
    // The index of the batch to preselect: the default batch (no id, or no record and a blank
    // code) with `defaultBatch`, else the batch of `batchId` (one without id for none); the
    // first batch when none matches; -1 for no batches.
    static int preselectedIndex(const std::vector<StockBatchVo>& batches,
                                const std::optional<QString>& batchId, bool defaultBatch);
    // A card of any batch with the same id, tag number or card number (present, not empty).
    static bool containsTag(const std::map<QString, BizTagList>& cards, const BizTagVo& tag);
};

// Card issuing for one stock node: its batches, the cards read into each, and the save.
// The desktop dialog and the mobile page show it; the mobile rules (any non-blank number
// is fetched, cards keep their own unit, no workspace checks) are switched by `mobile`.
class BizTagStockBindController : public QObject {
    Q_OBJECT
public:
    struct Operations {
        // "biz/stock/r/load_stock_batchs.ajax" for the stock id; none for a failed request.
        std::function<QCoro::Task<std::optional<JsonArray>>(QString stockId)> loadBatches;
        // Fills the batch records of the batches.
        std::function<QCoro::Task<>(std::vector<std::shared_ptr<StockBatchVo>> batches)> hydrateBatches;
        std::function<QCoro::Task<BizTagDao::TagReply>(BizTagVo tag)> fetchTag;
        std::function<QCoro::Task<CommonMessage>(std::vector<BizTagVo> tags)> saveTags;
        BizTagQuantityNormalizer quantityNormalizer;
        // A quantity in its unit → base amount; may throw StateError.
        BizTagAmountConverter toAmount;
        // A base amount → the quantity in the unit (four places when it does not end).
        std::function<Decimal(const Decimal& baseAmount, const std::optional<QString>& unitId)> byAmount;
        std::function<void(const QString& text)> warning;
        std::function<void(const QString& text)> error;
        std::function<void(const QString& text)> success;

        // The server, the batch records, the unit dictionary above `context` and the toasts.
        static Operations fromApp(const QObject* context);
    };
    struct Setup {
        // Its batch list is stored back after a load, so the next dialog on it does not ask.
        std::shared_ptr<StockVo> stock;
        QString itemId;
        std::optional<QString> batchId;
        bool defaultBatch = false;
        bool mobile = false;
    };

    BizTagStockBindController(Setup setup, Operations operations, QObject* parent = nullptr);

    // Loads the batches; `current` is asked after each reply (the screen still shown).
    QCoro::Task<> load(std::function<bool()> current = {});
    // A card from the scan hub; answers whether it was taken (always, once loaded or
    // while loading). `current` is asked after the fetch.
    QCoro::Task<bool> handleScan(QString cardNo, std::function<bool()> current = {});
    // Checks every batch's sum and posts all cards in one request; true when saved.
    QCoro::Task<bool> save(std::function<bool()> current = {});

    void selectBatch(const QString& key);
    // The binder's list of a batch after a change.
    void setCards(const QString& key, BizTagList cards);

    bool loading() const { return _loading; }
    bool writing() const { return _writing; }
    bool saving() const { return _saving; }
    const std::vector<StockBatchVo>& batches() const { return _batches; }
    const std::optional<QString>& selectedKey() const { return _selectedKey; }
    const StockBatchVo* selectedBatch() const;
    BizTagList cards(const QString& key) const;
    const std::map<QString, BizTagList>& allCards() const { return _cards; }
    // The batch's amount in the stock's unit.
    Decimal batchQuantity(const StockBatchVo& batch) const;
    const StockVo& stock() const { return *_setup.stock; }
    const Setup& setup() const { return _setup; }
    // The binding context of the batch's cards.
    BizTagBindingContext batchContext(const StockBatchVo& batch) const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> addScannedCard(QString cardNo, StockBatchVo batch, std::function<bool()> current);
    void applyBatchContext(const BizTagList& cards, const StockBatchVo& batch) const;
    void setWriting(bool writing);

    Setup _setup;
    Operations _ops;
    bool _loading = true;
    bool _writing = false;
    bool _saving = false;
    std::vector<StockBatchVo> _batches;
    std::map<QString, BizTagList> _cards;
    std::optional<QString> _selectedKey;
};
