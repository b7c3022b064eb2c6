#pragma once

#include "ai_harness/core/bound_operation_declaration.h"
#include "ai_harness/core/coordinator_wake_schedule.h"
#include "ai_harness/core/turn_calendar_context.h"
#include "ai_harness/core/work_aggregate.h"
#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <any>
#include <functional>
#include <optional>
#include <variant>

// The identity of an object that an input mentions or attaches.
struct WorkInputIdentity {
    QString reference;  // "I1", "I2", ...
    QString kind;       // "basic:<namespace>" or a business kind such as "nfc_tag"
    QString publicLocator;
    QString alias;
    qint64 aliasOrdinal = 1;
    std::any businessObject = {};  // host-private; in memory only, never serialised

    bool isBasic() const { return kind.startsWith(QLatin1StringView("basic:")); }
    // The alias for basic kinds, else alias + ordinal + "(" + locator + ")".
    QString label() const;
    // Reference, kind, alias and ordinal equal, and the locators too unless both kinds are basic.
    bool sameIdentity(const WorkInputIdentity& other) const;

    // "reference", "kind", "public_locator" (not for basic kinds), "alias", "alias_ordinal".
    JsonObject toJson() const;
    // A missing "public_locator" is taken as the reference.
    static WorkInputIdentity fromJson(const JsonValue& json);
};

struct WorkInputText {
    QString text;
};

struct WorkInputMention {
    WorkInputIdentity input;
};

// A part of a structured input: text, or a mention of an object.
struct WorkInputPart {
    std::variant<WorkInputText, WorkInputMention> value;

    static WorkInputPart text(QString text) { return {WorkInputText{std::move(text)}}; }
    static WorkInputPart mention(WorkInputIdentity input) { return {WorkInputMention{std::move(input)}}; }

    // The text, or the mentioned identity's label.
    QString displayText() const;
    bool isMention() const { return std::holds_alternative<WorkInputMention>(value); }
    JsonObject toJson() const;
    // FormatException "Unknown input part" for another type.
    static WorkInputPart fromJson(const JsonValue& json);
};

// An attached object with what the host read about it.
struct WorkInputAttachment {
    WorkInputIdentity identity;
    JsonObject observation;

    // The identity's JSON with "observation" last.
    JsonObject toJson() const;
};

// What a profile's loader returns for an object.
struct WorkInputObservation {
    JsonObject object;
    QList<BoundOperationDeclaration> operations = {};
    QMap<QString, JsonValue> operands = {};
};

// A structured input: text interleaved with mentions, plus attachments.
struct WorkInputMessage {
    static constexpr qint64 kCurrentTesterPromptVersion = 2;

    QList<WorkInputPart> parts;
    QList<WorkInputAttachment> attachments = {};
    bool softwareTester = false;
    qint64 softwareTesterPromptVersion = kCurrentTesterPromptVersion;

    static WorkInputMessage plain(const QString& text) { return {{WorkInputPart::text(text)}}; }

    // "version", "parts", "attachments"; with creation options, the tester flags.
    JsonObject toJson(bool includeCreationOptions = true) const;
    // A JSON string is a message of one text part; else a version-1 object. FormatException
    // "Invalid input" otherwise.
    static WorkInputMessage fromJson(const JsonValue& json);
    // The parts' texts joined, mentions by their labels.
    QString text() const;
    // Only what the user typed: the text parts, each kept apart by U+FFFF so that no quote can
    // span a mention; mention labels are business data, not the user's words.
    QString typedText() const;
    // `text` without attachments; else a JSON object of the input and its fixed contract.
    QString modelText() const;
};

// One object offered for an @ mention.
struct WorkInputCandidate {
    QString kind;
    QString name;
    QString summary;
    QString publicLocator;
    std::any target = {};
    std::optional<WorkInputIdentity> identity = {};

    QString label() const { return summary.isEmpty() ? name : name + QStringLiteral(" · ") + summary; }
};

// How one input kind is offered in the composer.
struct WorkInputProfile {
    QString kind;
    QString label;  // "卡" for "nfc_tag"
    bool standsAlone = false;
    std::function<QList<WorkInputCandidate>()> candidates = {};
    // The current host-private target; throws when the object is no longer valid.
    std::function<std::any(const WorkInputIdentity&)> validate = {};
    std::function<std::optional<QString>(const QString& typedReference)> normalise = {};
    std::function<QCoro::Task<WorkInputObservation>(const WorkInputIdentity&)> load = {};
};

enum class WorkInputReadState { loading, ready, failed, needsRead };
enum class WorkInputAdmissionMode { newTurn, currentTurn };
const EnumTable<WorkInputAdmissionMode>& workInputAdmissionModes();

// A request to the store to admit an input into a work.
struct WorkInputAdmission {
    QString submissionId;
    QString workId;
    QString turnId;
    QString userMessage;
    WorkInputAdmissionMode mode = WorkInputAdmissionMode::newTurn;
    std::optional<TurnCalendarContext> calendar = {};
    QDateTime admittedAt = {};
    std::optional<WorkAggregate> newWork = {};
    std::optional<WorkInputMessage> input = {};
    QMap<QString, qint64> attachmentVersions = {};
    std::optional<QString> pendingWorkId = {};
    std::optional<QString> sourceDraftWork = {};
    QList<JsonValue> coordinatorSources = {};
    std::optional<QString> coordinatorBatchReceiptId = {};
    // Due schedule occurrences the admission consumes: each moves or deletes its schedule.
    QList<CoordinatorScheduleOccurrence> coordinatorOccurrences = {};
    std::optional<QList<WorkInputPart>> sourceDraftParts = {};
    std::function<void()> guard = {};

    // ArgumentError "Invalid input admission ownership" unless the admission's owners fit.
    void validateOwnership() const;
};

// The store's receipt of an admission.
struct WorkAdmissionReceipt {
    QString submissionId;
    QString workId;
    QString turnId;
    QString inputId;  // "input:" + submission id for a current-turn admission, else the turn id

    static WorkAdmissionReceipt forAdmission(const WorkInputAdmission& admission);
    bool operator==(const WorkAdmissionReceipt& other) const = default;
};

enum class WorkInputDeliveryState { pending, bound, completed, interrupted };
const EnumTable<WorkInputDeliveryState>& workInputDeliveryStates();

// An input added to a running turn.
struct AcceptedWorkInput {
    QString inputId;
    QString submissionId;
    QString workId;
    QString turnId;
    WorkInputMessage input;
    QMap<QString, qint64> attachmentVersions;
    QDateTime acceptedAt;
    TurnCalendarContext calendar;
    qint64 acceptSequence = 1;
    WorkInputDeliveryState state = WorkInputDeliveryState::pending;
    std::optional<QString> requestId = {};
    std::optional<QString> responseId = {};
    std::optional<qint64> replaySequence = {};

    // The accepted input of an admission into the current turn, after `alreadyAccepted` others.
    static AcceptedWorkInput fromAdmission(const WorkInputAdmission& admission, qint64 alreadyAccepted);
    // The model input item that carries it, with its submission calendar.
    JsonObject providerItem() const;
    // A copy in the new state; values not given are kept.
    AcceptedWorkInput delivered(WorkInputDeliveryState newState,
                                const std::optional<QString>& newRequestId = {},
                                const std::optional<QString>& newResponseId = {},
                                const std::optional<qint64>& newReplaySequence = {}) const;
};

// Whether a stored composer draft still holds something.
bool workInputDraftHasContent(const JsonObject& draft);
