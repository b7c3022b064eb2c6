#pragma once

#include "utils/decimal.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class InputUnitNumber2;
class LocalUnitBloc;
class QLabel;

// The quantity of a safety-stock setting in a unit of the node's chain. Holds no value of
// its own: the owner passes value and unit back in; switching the unit converts the amount
// so that the base quantity stays. A unit problem is shown in the input's place.
struct SafetyStockQuantityInputConfig {
    std::optional<Decimal> value;
    std::optional<QString> unitId;
    std::optional<QString> nodeUnitId;
    std::optional<QString> baseUnitId;
    std::function<void(const std::optional<Decimal>&, const std::optional<QString>&)> onChanged;
    std::function<void(const QString&)> onError;
};

class SafetyStockQuantityInput : public QWidget {
    Q_OBJECT
public:
    SafetyStockQuantityInput(SafetyStockQuantityInputConfig config, LocalUnitBloc& units, QWidget* parent = nullptr);

    InputUnitNumber2* input() const { return _input; }
    // The text shown instead of the input, empty when the input is offered.
    QString problemText() const;

private:
    void reported(const std::optional<Decimal>& amount, const std::optional<QString>& unitId);

    SafetyStockQuantityInputConfig _config;
    LocalUnitBloc& _units;
    InputUnitNumber2* _input = nullptr;
    QLabel* _problem = nullptr;
};
