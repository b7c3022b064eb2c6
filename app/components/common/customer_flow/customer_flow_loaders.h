#pragma once

#include "components/common/customer_flow/customer_flow_editor_controller.h"

#include <memory>
#include <optional>

class CustomerFlowDao;
class QObject;
class StockVo;

// The batch loaders of the customer flow forms over the app's client; each keeps its reads
// alive while a load runs.
namespace customer_flow_loaders {

// The reads over the app's client, kept alive by whoever holds them.
std::shared_ptr<CustomerFlowDao> dao();

CustomerFlowEditorController::BatchLoader directShipment();
CustomerFlowEditorController::BatchLoader directReturn();
CustomerFlowEditorController::BatchLoader orderShipment();
CustomerFlowEditorController::BatchLoader orderReturn();

// The one-line controller of a direct shipment or return: the tenant's remembered customer
// while the customer dictionary still holds it.
std::shared_ptr<CustomerFlowEditorController> directController(const QObject* context, bool shipment,
                                                               std::shared_ptr<StockVo> stock,
                                                               std::optional<QString> itemId);

}  // namespace customer_flow_loaders
