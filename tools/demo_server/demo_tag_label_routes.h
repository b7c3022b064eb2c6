#pragma once

class FakeMesServer;

// The tag label templates of the demo tenant: a new template gets the next id, an edited
// one is accepted when it names a stored template.
void installDemoTagLabelRoutes(FakeMesServer& server);
