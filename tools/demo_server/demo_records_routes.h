#pragma once

#include <QString>

class FakeMesServer;

// Safety stock, change logs, customer receivables, historical prices, customer flow
// batches and tag reconciliations of the demo tenant, read from data/records.json.
void installDemoRecordsRoutes(FakeMesServer& server,
                              const QString& dataFile = QStringLiteral(TARNO_DEMO_RECORDS_DATA));
