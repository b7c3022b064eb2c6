#pragma once

#include "components/desktop/product/forms/outsource_session.h"
#include "components/desktop/product/forms/picking_session.h"
#include "components/desktop/product/forms/purchase_session.h"
#include "components/desktop/product/forms/stock_out_session.h"

#include <QMetaType>
#include <QVariant>
#include <optional>

class RoutePageRegistry;

// The forms as screens of the router, by their names ("InwareshPurchaseDialog",
// "InwareshOutsourceDialog", "OutwarehsBatchDialog", "OutwarehsStockDialog"); each reads its
// inputs from the screen context's extra and shows the placeholder without them.
Q_DECLARE_METATYPE(PurchaseFormInputs)
Q_DECLARE_METATYPE(OutsourceFormInputs)
Q_DECLARE_METATYPE(PickingFormInputs)
Q_DECLARE_METATYPE(StockOutFormInputs)

void registerFlowFormScreens(RoutePageRegistry& screens);

// A stock-out's inputs from a screen value (its own inputs or the machine board's lot request);
// none without both nodes.
std::optional<StockOutFormInputs> stockOutFormInputsOf(const QVariant& extra);
