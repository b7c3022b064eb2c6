#pragma once

class RoutePageRegistry;

// The production report as the screen "InwareshStockDialog", built from the tag action
// dialog's form request (the screen's placeholder without one).
void registerGlobalTagActionFormScreens(RoutePageRegistry& screens);
