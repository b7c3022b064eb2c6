#pragma once

#include "utils/json_value.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

// One history item a compaction refers to.
struct CompactionSourceAnchor {
    QString turnId;
    qint64 turnNumber = 0;
    qint64 replaySequence = 0;
    std::optional<QString> itemId = {};
    QString contentHash;

    // {"turn_id", "turn_number", "replay_sequence", "item_id" (null when absent), "content_hash"}.
    JsonObject toJson() const;
    static CompactionSourceAnchor fromJson(const JsonValue& json);

    bool operator==(const CompactionSourceAnchor& other) const = default;
};

JsonArray compactionAnchorsToJson(const QList<CompactionSourceAnchor>& anchors);
QList<CompactionSourceAnchor> compactionAnchorsFromJson(const JsonValue& json);

// The state of the history a compaction was computed from (the store's "source_json").
struct CompactionSourceSnapshot {
    QString workId;
    QString turnId;
    qint64 turnNumber = 0;
    qint64 replaySequence = 0;
    QString sourceHash;
    QList<CompactionSourceAnchor> anchors;

    // {"work_id", "turn_id", "turn_number", "replay_sequence", "source_hash", "anchors"}.
    JsonObject toJson() const;
    static CompactionSourceSnapshot fromJson(const JsonValue& json);

    bool operator==(const CompactionSourceSnapshot& other) const = default;
};

// One try to compact a work's context.
struct CompactionAttempt {
    QString workId;
    QString turnId;
    QString attemptId;
    qint64 parentGeneration = 0;
    CompactionSourceSnapshot source;
    QString selectionFingerprint;
    QString profileFingerprint;
    QString contractFingerprint;
    QString status = QStringLiteral("pending");
    QDateTime startedAt;  // stored as milliseconds since the epoch

    bool operator==(const CompactionAttempt& other) const = default;
};

// The committed result of a compaction: the start of a new context generation.
struct CompactionCheckpoint {
    QString workId;
    QString attemptId;
    qint64 generation = 0;
    qint64 parentGeneration = 0;
    CompactionSourceSnapshot source;
    qint64 summaryVersion = 0;
    QString summary;
    QList<CompactionSourceAnchor> selectedAnchors;
    QList<CompactionSourceAnchor> protectedAnchors;
    QString inputBaseFingerprint;
    std::optional<QString> fixedPrefixJson = {};

    bool operator==(const CompactionCheckpoint& other) const = default;
};

class CompactionConflict : public std::exception {
public:
    explicit CompactionConflict(QString reason);
    const QString& reason() const { return _reason; }
    // "CompactionConflict(" + reason + ")".
    QString toString() const;
    const char* what() const noexcept override { return _what.constData(); }

private:
    QString _reason;
    QByteArray _what;
};

class CompactionSourceCorruption : public std::exception {
public:
    QString toString() const { return QStringLiteral("CompactionSourceCorruption"); }
    const char* what() const noexcept override { return "CompactionSourceCorruption"; }
};

enum class CompactionSkillResultKind { loaded, alreadyLoaded };

// What a successful "skill.load" call in the compacted history returned.
struct CompactionSkillResult {
    QString skillName;
    CompactionSkillResultKind kind = CompactionSkillResultKind::loaded;

    // None for other capabilities or unsuccessful calls; FormatException "Invalid skill result"
    // for a malformed result of a successful "skill.load".
    static std::optional<CompactionSkillResult> fromCall(const QString& capabilityId, bool succeeded,
                                                         const JsonValue& result);

    bool operator==(const CompactionSkillResult& other) const = default;
};
