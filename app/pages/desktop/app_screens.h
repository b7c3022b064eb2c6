#pragma once

// Registers the factories of the routed screens and shell dialogs (RoutePageRegistry).
// Each subsystem adds the registration of its screens here; a screen not registered shows
// a placeholder page with its name. Safe to call more than once.
void registerAppScreens();
