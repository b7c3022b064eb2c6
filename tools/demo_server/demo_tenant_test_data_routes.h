#pragma once

class FakeMesServer;

// The test-data interface of the demo: the first demo enterprise (id 1) is flagged for
// clearing; its target, options, clear preflight and clear answer by protocol 1. The
// demo's clear changes no data: it only answers a completed receipt.
void installDemoTenantTestDataRoutes(FakeMesServer& server);
