#pragma once

#include "model/biz/historical_price_vo.h"
#include "utils/decimal.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class MobileInputUnitInlineLayout;
class MobileSheetOverlay;
class QToolButton;

struct InputUnitPriceMobileConfig {
    std::optional<Decimal> price;
    std::optional<QString> priceUnitId;
    std::optional<QString> itemUnitId;
    // The unit of the line's quantity: a weight unit offers weight units only.
    std::optional<QString> quantityUnitId;
    // (price, pricing unit, trader and customer item code of a price taken from the history)
    std::function<void(const std::optional<Decimal>&, const std::optional<QString>&,
                       const std::optional<QString>& traderId,
                       const std::optional<QString>& customerItemCode)>
        onChanged;
    // "customer", "supplier" or "partner"; any other value offers no history.
    std::optional<QString> bizType;
    std::optional<QString> traderId;
    std::optional<QString> targetId;
    // The history of (bizType, targetId, traderId); the server's when none.
    std::function<QCoro::Task<std::vector<HistoricalPriceVo>>(QString bizType, QString targetId,
                                                              std::optional<QString> traderId)>
        loadHistory;
};

// The history sheet: the prices used before, in the server's order; a tap takes one.
class UnitPriceHistorySheet : public QWidget {
    Q_OBJECT
public:
    UnitPriceHistorySheet(std::vector<HistoricalPriceVo> prices, const QString& bizType,
                          QWidget* parent = nullptr);
    QToolButton* closeButton() const { return _close; }
    // The rows' widgets in order; empty when the sheet shows "暂无历史价格记录".
    const QList<QWidget*>& rows() const { return _rows; }

Q_SIGNALS:
    void picked(const HistoricalPriceVo& price);
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<HistoricalPriceVo> _prices;
    QToolButton* _close;
    QList<QWidget*> _rows;
};

// A unit price per pricing unit ("元/个") with the prices used before with the counterpart
// for the target. The price is never converted when the unit changes.
class InputUnitPriceMobile : public QWidget {
    Q_OBJECT
public:
    explicit InputUnitPriceMobile(InputUnitPriceMobileConfig config, QWidget* parent = nullptr);
    ~InputUnitPriceMobile() override;

    void setConfig(InputUnitPriceMobileConfig config);
    MobileInputUnitInlineLayout* field() const { return _field; }
    // The history button, or null when the form named no counterpart kind and target.
    QToolButton* historyButton() const;
    const std::optional<Decimal>& price() const { return _price; }
    const std::optional<QString>& unitId() const { return _unitId; }
    bool historyLoaded() const { return _loaded; }
    bool historyLoading() const { return _loading; }
    QCoro::Task<> pressHistory();
    UnitPriceHistorySheet* sheet() const;

private:
    bool historyOffered() const;
    QCoro::Task<> fetchHistory();
    void openSheet();
    void take(const HistoricalPriceVo& price);
    void apply();

    InputUnitPriceMobileConfig _config;
    std::optional<Decimal> _price;
    std::optional<QString> _unitId;
    std::vector<HistoricalPriceVo> _prices;
    bool _loading = false;
    bool _loaded = false;
    // Moves on with every new counterpart or target, so that an older history is dropped.
    quint64 _historyGeneration = 0;
    quint64 _unitReport = 0;
    MobileInputUnitInlineLayout* _field;
    QPointer<MobileSheetOverlay> _overlay;
};
