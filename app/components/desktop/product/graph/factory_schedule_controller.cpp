#include "components/desktop/product/graph/factory_schedule_controller.h"

#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/item_vo.h"

#include <QStringList>
#include <algorithm>

FactoryScheduleController::FactoryScheduleController(std::function<bool()> allowed, bool fixedProduct,
                                                     QObject* parent)
    : QObject(parent), _allowed(std::move(allowed)), _fixedProduct(fixedProduct) {}

void FactoryScheduleController::bindProduct(std::optional<QString> productId, bool visible) {
    if (_productId == productId && _visible == visible)
        return;
    _productId = std::move(productId);
    _visible = visible;
    Q_EMIT changed();
}

void FactoryScheduleController::expand() {
    if (_mode != FactoryScheduleMode::collapsed || !allowed() || !_productId)
        return;
    setMode(FactoryScheduleMode::machine);
    refresh();
}

void FactoryScheduleController::collapse() {
    setMode(FactoryScheduleMode::collapsed);
}

void FactoryScheduleController::maximize(bool on) {
    setMode(on ? FactoryScheduleMode::review : FactoryScheduleMode::machine);
}

void FactoryScheduleController::refresh() {
    // No solver runs are read in this client: nothing to show, nothing to change.
    Q_EMIT changed();
}

void FactoryScheduleController::setMode(FactoryScheduleMode mode) {
    _mode = mode;
    Q_EMIT changed();
}

const QStringList& ProductScheduleScope::requiredRights() {
    static const QStringList rights{QStringLiteral("basic_item_r"), QStringLiteral("basic_node_r"),
                                    QStringLiteral("qum_solver_r")};
    return rights;
}

ProductScheduleScope::ProductScheduleScope(ProductViewState& state, std::function<bool()> allowed,
                                           QObject* parent)
    : QObject(parent)
    , _state(state)
    , _controller(new FactoryScheduleController(std::move(allowed), true, this)) {
    connect(&_state, &ProductViewState::changed, this, &ProductScheduleScope::bind);
    bind();
}

void ProductScheduleScope::bind() {
    const auto& item = _state.curItemVo();
    // Only production mode shows a schedule of the product.
    if (_state.mode() == 0 && item && item->id)
        _controller->bindProduct(item->id, true);
    else
        _controller->bindProduct(std::nullopt, true);
}

double factorySchedulePanelHeight(FactoryScheduleMode mode, double height) {
    switch (mode) {
        case FactoryScheduleMode::collapsed:
            return 0;
        case FactoryScheduleMode::machine:
            return std::min(350.0, std::max(120.0, 0.43 * height));
        case FactoryScheduleMode::review:
            return std::min(600.0, std::max(120.0, 0.68 * height));
    }
    return 0;
}
