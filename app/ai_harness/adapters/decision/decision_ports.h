#pragma once

#include "ai_harness/adapters/decision/decision_records.h"

#include <QCoroTask>

class TurnCancellationToken;

// Where the decision configuration comes from. Fails with DecisionFailure only.
class DecisionConfigurationPort {
public:
    virtual ~DecisionConfigurationPort() = default;
    virtual QCoro::Task<DecisionConfiguration> load(const TurnCancellationToken& token) = 0;
};

// Whether an input continues the current Work. Fails with DecisionFailure only.
class DecisionPort {
public:
    virtual ~DecisionPort() = default;
    virtual QCoro::Task<DecisionResult> decide(DecisionRequest request,
                                               const TurnCancellationToken& token) = 0;
};
