#pragma once

#include <QString>

class FakeMesServer;

// Entering a demo enterprise: the access confirmation with the user's details for the
// enterprise named by the "data-tenant" header ("application/g/load_user_force.ajax")
// and the explicit choice of an enterprise ("application/g/choose_tenant.ajax").
// Both answer only a signed-in demo session and only for the demo user's enterprises
// (data/demo_user.json).
void installDemoEnterpriseRoutes(FakeMesServer& server, const QString& dataFolder);
