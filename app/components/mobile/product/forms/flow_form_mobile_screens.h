#pragma once

class RoutePageRegistry;

// The mobile flow form pages as screens of the router by name ("OutwarehsStockDialogMobile");
// each reads its inputs from the screen context's extra and shows the placeholder without them.
void registerFlowFormMobileScreens(RoutePageRegistry& screens);
