#include "components/desktop/safety_stock/safety_stock_quantity_input.h"

#include "components/common/safety_stock/safety_stock_units.h"
#include "components/desktop/basic/input_unit_number.h"
#include "state/local_unit_bloc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

SafetyStockQuantityInput::SafetyStockQuantityInput(SafetyStockQuantityInputConfig config, LocalUnitBloc& units,
                                                   QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _units(units) {
    setObjectName(QStringLiteral("safetyStockQuantityInput"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const auto problem = safety_quantity_input::problem(units, _config.unitId, _config.nodeUnitId, _config.baseUnitId);
    if (problem) {
        _problem = new QLabel(*problem, this);
        _problem->setObjectName(QStringLiteral("safetyStockQuantityProblem"));
        _problem->setStyleSheet(QStringLiteral("color: #FFD03050;"));
        row->addWidget(_problem);
        return;
    }
    InputUnitNumberConfig c;
    c.amount = _config.value;
    c.unitId = _config.unitId;
    c.chainUnitId = safety_quantity_input::anchor(units, _config.unitId, _config.nodeUnitId);
    QPointer<SafetyStockQuantityInput> self(this);
    c.onChanged = [self](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        if (self)
            self->reported(amount, unitId);
    };
    _input = new InputUnitNumber2(std::move(c), this);
    _input->setObjectName(QStringLiteral("safetyStockQuantity"));
    row->addWidget(_input);
}

QString SafetyStockQuantityInput::problemText() const {
    return _problem ? _problem->text() : QString();
}

void SafetyStockQuantityInput::reported(const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
    auto result = safety_quantity_input::report(_units, _config.value, _config.unitId, _config.baseUnitId, amount, unitId);
    if (auto* change = std::get_if<safety_quantity_input::Change>(&result)) {
        // The owner rebuilds from what it keeps; until then this input answers for the new value.
        _config.value = change->amount;
        _config.unitId = change->unitId;
        if (_config.onChanged)
            _config.onChanged(change->amount, change->unitId);
    } else if (auto* message = std::get_if<QString>(&result)) {
        if (_config.onError)
            _config.onError(*message);
    }
}
