#pragma once

#include "ai_harness/adapters/decision/decision_records.h"
#include "utils/json_value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// A decision service's reply as the protocols judge it: the decoded body (none when it was not
// JSON) and the headers, of which only "x-request-id" is read.
struct DecisionReply {
    std::optional<JsonValue> body;
    QList<std::pair<QString, QStringList>> headers;

    // Every value of a header, by case-insensitive name; none when absent.
    std::optional<QStringList> header(const QString& name) const;
};

// One decision wire format: the body to post and the judgement of the reply. Stateless.
class DecisionProtocol {
public:
    virtual ~DecisionProtocol() = default;
    virtual JsonObject buildRequest(const QString& stateJson,
                                    const DecisionConfiguration& configuration) const = 0;
    // DecisionFailure invalidResponse for any breach of the format.
    virtual DecisionResult parseResponse(const DecisionReply& reply, const DecisionRequest& request,
                                         const DecisionConfiguration& configuration) const = 0;
};

// "openai-responses": a responses-style model answers with one probability.
class LlmDecisionProtocol final : public DecisionProtocol {
public:
    static QString instruction();
    JsonObject buildRequest(const QString& stateJson,
                            const DecisionConfiguration& configuration) const override;
    DecisionResult parseResponse(const DecisionReply& reply, const DecisionRequest& request,
                                 const DecisionConfiguration& configuration) const override;
};

// "typesafe-dizidavuv": a choice service answers "是" or "否" with probabilities.
class DizidaVuvDecisionProtocol final : public DecisionProtocol {
public:
    static QString instruction();
    JsonObject buildRequest(const QString& stateJson,
                            const DecisionConfiguration& configuration) const override;
    DecisionResult parseResponse(const DecisionReply& reply, const DecisionRequest& request,
                                 const DecisionConfiguration& configuration) const override;
};

// The protocol of a configuration's adapter.
const DecisionProtocol& decisionProtocolFor(const DecisionConfiguration& configuration);
