#pragma once

#include "ai_harness/core/work_aggregate.h"
#include "ai_harness/core/work_execution_record.h"
#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

// A work's place in its root's tree.
struct WorkTreeMembership {
    QString workId;
    QString rootWorkId;
    std::optional<QString> parentWorkId = {};  // absent for the root
    qint64 depth = 0;
    std::optional<QString> colorKey = {};
    std::optional<QString> iconKey = {};

    bool operator==(const WorkTreeMembership& other) const = default;
};

// The root turn's input an action rests on: root turn id + "/input/" + accept sequence.
QString workControlBasis(const QString& rootTurnId, qint64 acceptSequence);

// The maximum sub-agent depth of a tree.
struct AgentDepthPolicy {
    qint64 maxDepth = 1;

    // "wait" always; below the limit everything; at the limit only "send", and only with a parent.
    bool permits(const WorkTreeMembership& member, const QString& operation) const;
    // Below the limit any target; at the limit only the member's parent.
    bool permitsTarget(const WorkTreeMembership& member, const QString& targetWorkId) const;
};

// The colour and icon that mark a child agent.
namespace AgentAppearance {
// A pair not used by a sibling (any pair when all 36 are used), drawn from a secure generator.
std::pair<QString, QString> choose(const QList<WorkTreeMembership>& siblings);
const QStringList& colors();
const QStringList& icons();
}  // namespace AgentAppearance

enum class WorkDelegationPhase { queued, runnable, waiting, stopping };
const EnumTable<WorkDelegationPhase>& workDelegationPhases();

// A request to the store to start or continue a child agent.
struct WorkDelegationAdmission {
    std::optional<WorkExecutionRecord> executionRecord = {};
    QString parentWorkId;
    QString parentTurnId;
    QString callId;
    QString target;
    QString childTurnId;
    QString message;
    QString controlBasis;
    QDateTime admittedAt;
    std::optional<WorkAggregate> newWork = {};
    qint64 maxDepth = 1;
    std::function<void()> guard = {};

    // ArgumentError "Invalid delegation admission" for blank texts, a depth outside 0..2^31-1,
    // or a new work that is not the idle, unarchived target.
    void validateShape() const;
};

struct WorkDelegationReceipt {
    QString delegationId;
    QString parentWorkId;
    QString parentTurnId;
    QString callId;
    QString workId;
    QString turnId;
    QString rootWorkId;
    QString rootTurnId;
    QString controlBasis;
    qint64 acceptedOrder = 0;
    QDateTime acceptedAt;
};

// The tool output the parent model receives for an accepted delegation.
JsonObject delegationAcceptanceOutput(const WorkDelegationReceipt& receipt, const WorkTreeMembership& child,
                                      const std::optional<QString>& mode = std::nullopt);

// One message between agents of a tree.
struct AgentEvent {
    QString eventId;
    QString kind;  // "message", "followup", "delegation", "result", "interrupt_receipt"
    QString senderWorkId;
    QString senderTurnId;
    QString targetWorkId;
    std::optional<QString> targetTurnId = {};
    std::optional<QString> sourceCallId = {};
    std::optional<QString> sourceItemId = {};
    QString rootTurnId;
    QString controlBasis;
    JsonObject details = {};
    std::optional<QString> deliveryTurnId = {};
    std::optional<QString> deliveryCallId = {};
    std::optional<QString> requestId = {};
    std::optional<QString> responseId = {};
    qint64 acceptedOrder = 0;
    std::optional<QDateTime> acceptedAt = {};
    std::optional<QString> recipientTurnId = {};

    // The event as the model sees it; details come last and may override earlier keys.
    JsonObject projection() const;
    // The user message that carries {"agent_event": projection}.
    JsonObject providerItem() const;
};

// The delegation event of a receipt.
AgentEvent agentDelegationEvent(const WorkDelegationReceipt& receipt);

// What the timeline shows for one event.
struct AgentEventDetails {
    QString senderWorkId;
    QString senderTurnId;
    QString message;
    qint64 replaySequence = 0;
};

struct AgentStopFact {
    QString workId;
    QString turnId;
    QString rootTurnId;
    QString controlBasis;
    QString stopSource;  // "user", "permission", ...
};

// Breaks work-local references (V1, Q12, I3) written by one agent so another work cannot take them.
QString agentSafeText(const QString& text);
// A child's result that may be reviewed as a success.
bool isReviewableChildResult(const JsonValue& value);

inline constexpr qint64 kAgentEventPageBytes = 49152;
// The longest leading run of events whose UTF-8 projections add up to at most 49152 bytes. A head
// event that alone passes the bound is not left to block the mailbox: it comes back alone,
// truncated to fit, with "truncated": true in its details.
QList<AgentEvent> boundedAgentEventPage(const QList<AgentEvent>& events);
// Acceptance time (absent as 0), then accepted order, then event id.
bool compareAgentProcessEvents(const AgentEvent& a, const AgentEvent& b);

// A position and a work id, as the opaque cursor of a page.
struct WorkRecordCursor {
    qint64 position = 0;
    QString workId;

    // [position, work id] as UTF-8 JSON, base64url with padding.
    QString encode() const;
    // FormatException "Invalid Work record cursor" for anything else.
    static WorkRecordCursor decode(const QString& text);
    // Milliseconds since the epoch, rounded down.
    static qint64 positionOf(const QDateTime& time);

    bool operator==(const WorkRecordCursor& other) const = default;
};

// One row of a tree view.
struct WorkTreeNode {
    WorkTreeMembership membership;
    QString title;
    WorkStatus status = WorkStatus::idle;
    QDateTime createdAt;
    std::optional<QDateTime> runStartedAt = {};
    std::optional<QDateTime> completedAt = {};
    std::optional<QString> currentTurnId = {};
    std::optional<QString> taskPreview = {};  // up to 600 characters
    std::optional<WorkTurnStatus> currentTurnStatus = {};
    std::optional<WorkDelegationPhase> delegationPhase = {};
    qint64 acceptedOrder = 0;

    QString cursor() const;
    QString childCursor() const;
};

struct WorkTreeSummary {
    qint64 directChildren = 0;
    qint64 descendants = 0;
    qint64 totalWorks = 0;
    qint64 activeWorks = 0;
};

struct WorkTreePage {
    QList<WorkTreeNode> nodes;
    WorkTreeSummary summary;
    std::optional<QString> nextCursor = {};
};

struct WorkChildPage {
    QList<WorkTreeNode> nodes;
    std::optional<QString> nextCursor = {};
};
