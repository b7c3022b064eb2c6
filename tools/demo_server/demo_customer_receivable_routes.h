#pragma once

class FakeMesServer;

// Customer receivables of the demo: six customers (one part-paid, one with an advance, one
// with shipments and returns not yet billed, one without price permission, ...), their bills
// in every status, receipts and advances, the per-customer summary, and the writes (bills,
// receipts with their allocation, advances, cancellations). Amounts travel as decimal texts.
void installDemoCustomerReceivableRoutes(FakeMesServer& server);
