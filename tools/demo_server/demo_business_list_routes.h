#pragma once

class FakeMesServer;

// The business list pages' routes over the demo stock data: orders (paged list with its
// filters, totals, status changes, load and writes), stock balances (paged list and totals)
// and processing records (list, summary by fields, totals, settlement, prices and updates).
// Lists answer the bare paging record, as the server does.
void installDemoBusinessListRoutes(FakeMesServer& server);
