#pragma once

class RoutePageRegistry;

// Registers the factories of the routed screens and shell dialogs with the app router's
// registry at start-up. Each subsystem adds the registration of its screens here; a
// screen not registered shows a placeholder page with its name. Safe to call more than once.
void registerAppScreens(RoutePageRegistry& screens);
