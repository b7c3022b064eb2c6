#pragma once

#include <QString>
#include <functional>

class FakeMesServer;
struct RecordedRequest;

// The agent's provider side of the demo server, read from data/agent_provider.json: the
// provider and decision configurations and a scripted model behind the relay paths. The model
// answers the last user text in an answer envelope, or, by the data's rules, first calls a tool
// and answers once the tool's output comes back. Attempts keep their states for the status,
// response and cancel paths.
// `sessionActive` tells whether a request carries a signed-in session.
void installDemoAgentProviderRoutes(FakeMesServer& server,
                                    std::function<bool(const RecordedRequest&)> sessionActive,
                                    const QString& dataFile = QStringLiteral(TARNO_DEMO_AGENT_PROVIDER_DATA));
