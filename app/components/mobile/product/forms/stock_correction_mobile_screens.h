#pragma once

class RoutePageRegistry;

// The mobile pages "InventoryDialogMobile", "RepairUpdateDialogMobile",
// "DirectCustomerShipmentPageMobile" and "DirectCustomerReturnPageMobile", each reading the
// StockFormRequest of its screen context as their desktop twins do.
void registerStockCorrectionMobileScreens(RoutePageRegistry& screens);
