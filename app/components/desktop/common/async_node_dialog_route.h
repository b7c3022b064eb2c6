#pragma once

class RoutePageRegistry;

// Registers the shell dialog "AsyncNodeDialog" (opened by the navigation pane's sync entry):
// the node sync dialog wired to the server, the pending count and the event stream.
void registerAsyncNodeDialogRoute(RoutePageRegistry& screens);
