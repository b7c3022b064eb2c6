#pragma once

#include "ai_harness/core/work_aggregate.h"
#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Where a work's latest final answer is.
struct WorkFinalLocator {
    QString workId;
    QString finalTurnId;
    QString finalItemId;
    qint64 finalTurnNumber = 0;
};

// One work in the list of works.
struct WorkRecord {
    WorkAggregate work;
    QDateTime createdAt;
    bool hasDraft = false;
    std::optional<WorkFinalLocator> finalLocator = {};
    bool unread = false;
    bool hasUnresolvedWrite = false;
    bool descendantAttention = false;
    bool activeDescendants = false;

    bool needsAttention() const;
    // The encoded cursor of (creation time in milliseconds, work id).
    QString cursor() const;
};

struct WorkRecordPage {
    QList<WorkRecord> records;
    std::optional<QString> nextCursor = {};
};

struct WorkAttentionSummary {
    qint64 attention = 0;
    qint64 unread = 0;
    qint64 running = 0;
};

struct WorkActivityEntry {
    QString workId;
    QString title;  // the title, else the objective; at most 160 characters
    WorkStatus status = WorkStatus::idle;
    bool unread = false;
    bool hasUnresolvedWrite = false;
    bool descendantAttention = false;
    bool activeDescendants = false;
    std::optional<QString> publicText = {};  // up to 600 characters of the latest final answer
};

struct WorkActivitySnapshot {
    WorkAttentionSummary summary;
    QList<WorkActivityEntry> entries;  // at most 3
    bool hasMore = false;
};

enum class WorkFileFormat { pdf, xlsx };
const EnumTable<WorkFileFormat>& workFileFormats();
enum class WorkFileState { staging, bytesReady, published, cleanupPending, cleaned };
const EnumTable<WorkFileState>& workFileStates();

// The capability call that produced a file.
struct WorkFileOwner {
    QString workId;
    QString turnId;
    QString callId;
    qint64 outputOrdinal = 0;
};

struct WorkFileMetadata {
    WorkFileOwner owner;
    QString reference;  // "X1", "X2", ...
    QString storageKey;
    QString name;
    QString sha256;
    WorkFileFormat format = WorkFileFormat::pdf;
    qint64 byteCount = 0;
    WorkFileState state = WorkFileState::staging;

    // "reference", "name", "format", "byte_count", "sha256".
    JsonObject receipt() const;
};

struct OpenedWorkFile {
    WorkFileMetadata metadata;
    QByteArray bytes;
};

enum class WorkPrintState { reserved, submitting, platformReportedSuccess, notSubmitted, unknown };
const EnumTable<WorkPrintState>& workPrintStates();

// One direct print of a generated PDF.
struct WorkPrintAttempt {
    QString workId;
    QString turnId;
    QString callId;
    QString fileReference;
    QString fileDigest;
    QString printerDigest;
    WorkPrintState state = WorkPrintState::reserved;
    bool maySubmit = false;  // set by the store only on the attempt it has just reserved

    // "status", "file_reference", "message".
    JsonObject receipt() const;
};

// Whether the model may print: the quote must be a request to print (or to print again,
// accepting a duplicate) that the user really typed. `userText` is the text the user typed,
// without the labels of mentioned objects: those are business data, not the user's words.
// A plain-text turn passes its message; a structured turn passes WorkInputMessage::typedText().
bool explicitPrintInstruction(const QString& userText, const QString& quote, bool reprint);
