#pragma once

#include "components/desktop/basic/input_unit_number.h"
#include "model/biz/historical_price_vo.h"
#include "utils/decimal.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ControlPopup;
class DecimalBox;
class QToolButton;
class WorkspaceComboBox;
class WorkspaceControlState;

struct InputUnitPriceConfig {
    std::optional<Decimal> price;
    std::optional<QString> unitId;
    std::optional<QString> chainUnitId;
    // The unit of the form's quantity: a weight unit offers weight units only.
    std::optional<QString> amountUnitId;
    // (price, pricing unit, trader and customer item code of a price taken from the history)
    std::function<void(const std::optional<Decimal>&, const std::optional<QString>&,
                       const std::optional<QString>&, const std::optional<QString>&)>
        onChanged;
    // "customer", "supplier" or "partner".
    std::optional<QString> bizType;
    std::optional<QString> traderId;
    std::optional<QString> targetId;
};

namespace unit_price {

// A price with exactly two decimals: "12.35", "0.00" for none.
QString twoPlaces(const std::optional<Decimal>& price);

// Whether the history of the business type may be asked: only the three trader kinds, so
// nothing else ever becomes part of the server path.
bool knownBizType(const std::optional<QString>& bizType);
// The pricing units: weight units only for a weight quantity; else the chain of the item's
// unit (each once; a circular chain stops at the repeat) followed by the weight units.
unit_options::Chain options(const LocalUnitBloc& units, const std::optional<QString>& chainUnitId,
                            const std::optional<QString>& amountUnitId);

}  // namespace unit_price

// A unit price per pricing unit ("元/个"), with the prices used before with the trader for
// the target at hand. The price is never converted when the unit changes.
class InputUnitPrice : public QWidget {
    Q_OBJECT
public:
    explicit InputUnitPrice(InputUnitPriceConfig config, QWidget* parent = nullptr);
    ~InputUnitPrice() override;

    void setConfig(InputUnitPriceConfig config);
    std::optional<Decimal> currentPrice() const { return _price; }
    std::optional<QString> currentUnit() const { return _unit; }
    QList<unit_options::Option> options() const { return _options; }
    QToolButton* historyButton() const { return _history; }
    WorkspaceComboBox* unitBox() const { return _unitBox; }
    bool loading() const { return _loading; }
    bool loaded() const { return _loaded; }
    const std::vector<HistoricalPriceVo>& prices() const { return _prices; }
    QWidget* flyout() const;
    // Takes over a price of the history as a click on its row does.
    void takeOver(const HistoricalPriceVo& price);
    // Closes the flyout at once (the place stopped being interactive).
    void concealWorkspaceControl();
    QCoro::Task<> pressHistory();

private:
    void rebuildOptions();
    void report(const std::optional<QString>& traderId = std::nullopt,
                const std::optional<QString>& customerItemCode = std::nullopt);
    QCoro::Task<> loadHistory();
    void openFlyout();
    void closeFlyout();

    InputUnitPriceConfig _config;
    std::optional<Decimal> _price;
    std::optional<QString> _unit;
    QList<unit_options::Option> _options;
    std::vector<HistoricalPriceVo> _prices;
    bool _loading = false;
    bool _loaded = false;
    WorkspaceControlState* _ws;
    DecimalBox* _box;
    WorkspaceComboBox* _unitBox;
    QToolButton* _history;
    std::unique_ptr<ControlPopup> _flyout;
    bool _filling = false;
};
