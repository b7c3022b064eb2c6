#pragma once

#include "ai_harness/core/memory_document_reference.h"
#include "ai_harness/core/work_input.h"
#include "ai_harness/core/work_records.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class ApplicationAiHarnessStorage;
class WorkTurnRepositoryPort;

// Where a message stands in its Work: items of the anchor turn after `position` (a replay
// sequence) do not count. The composer's draft reads as turn "@draft", position 0.
struct MessageReferenceAnchor {
    QString workId;
    QString turnId;
    qint64 position = 0;

    bool operator==(const MessageReferenceAnchor& other) const = default;
};
inline size_t qHash(const MessageReferenceAnchor& anchor, size_t seed = 0) {
    return qHashMulti(seed, anchor.workId, anchor.turnId, anchor.position);
}

// One observation of a query's result or summary; the list grows while the query stays the same.
struct CanonicalObservation {
    QString itemId;
};

struct InputInspection {
    WorkInputIdentity identity;
};
struct FileInspection {
    QString callId;
    QString turnId;
};
struct QueryInspection {
    QList<CanonicalObservation> observations;
    std::optional<QString> definition;
    std::optional<QString> callId;
    QString turnId;
};
struct FormInspection {
    std::optional<JsonObject> receipt;
    std::optional<JsonObject> saveOutcome;
    std::optional<JsonObject> result;
    std::optional<QString> definition;
};
struct ViewInspection {};
struct MemoryDocumentInspection {
    MemoryDocumentReference document;
};

// What one reference denoted at the anchor, rebuilt from stored history. Immutable.
struct ReferenceInspection {
    using Details = std::variant<InputInspection, FileInspection, QueryInspection, FormInspection,
                                 ViewInspection, MemoryDocumentInspection>;

    MessageReferenceAnchor anchor;
    QString reference;  // where the record was made; a focused copy keeps its owner's
    // What the reference denoted; shared, never changed, by the copies focused on its children.
    std::shared_ptr<const JsonObject> frozen = std::make_shared<const JsonObject>();
    QDateTime observedAt;
    QString itemId;
    std::optional<QString> focus;  // the child reference a copy was registered under
    bool incomplete = false;       // its field definitions are not fully known
    Details details;

    const JsonObject& data() const { return *frozen; }
    // The data's "type" when it is a text, else "".
    QString type() const;
    template <class T>
    const T* as() const {
        return std::get_if<T>(&details);
    }
    // {"reference", "focus", "item_id", ..., "data"}: for diagnostics and golden tests.
    JsonObject toJson() const;
};
using ReferenceInspectionPtr = std::shared_ptr<const ReferenceInspection>;

// Reference id -> inspection, in the order the references were first met.
class ReferenceInspections {
public:
    QStringList references() const;
    qsizetype size() const { return _slotOf.size(); }
    bool isEmpty() const { return _slotOf.isEmpty(); }
    // A child's record is its owner's, focused on the child; it is built when asked for.
    ReferenceInspectionPtr value(const QString& reference) const;
    bool contains(const QString& reference) const { return _slotOf.contains(reference); }

    // Replaces an existing record in place, else appends.
    void put(const QString& reference, ReferenceInspectionPtr inspection);
    // As `put`, with the owner's record read back focused on `reference`.
    void putFocused(const QString& reference, ReferenceInspectionPtr owner);
    void remove(const QString& reference);
    // Drops every record below `root` ("F2.1", "F2.3.4" for "F2") without looking at the others.
    void removeBelow(const QString& root);
    void removeIf(const std::function<bool(const ReferenceInspection&)>& predicate);

private:
    struct Slot {
        QString reference;  // empty once removed
        ReferenceInspectionPtr inspection;
        bool focused = false;
    };

    void place(const QString& reference, ReferenceInspectionPtr inspection, bool focused);

    std::vector<Slot> _slots;  // first-met order; a removed reference leaves an empty slot
    QHash<QString, qsizetype> _slotOf;
    QHash<QString, std::vector<qsizetype>>
        _below;         // root reference -> slots of the dotted references under it
    QString _lastRoot;  // the root of the last dotted reference, so that a run of rows costs no copy
};

// Rebuilds from a Work's stored turns and items what each business reference named in a message
// meant at that message. Never consults the live reference store, never changes stored data.
class MessageReferenceReader {
public:
    // Published file of this reference in this Work; only the persistent store has files.
    using PublishedFileLoader =
        std::function<QCoro::Task<std::optional<WorkFileMetadata>>(QString reference, QString workId)>;
    using MemoryPermission = std::function<bool(const QString& tenantId)>;

    // Without a file loader the storage is the in-memory fallback: no file is ever inspected.
    MessageReferenceReader(WorkTurnRepositoryPort& storage, PublishedFileLoader publishedFiles = {},
                           MemoryPermission canReadMemory = {});
    // Over the persistent store: its turns, and its published files.
    explicit MessageReferenceReader(ApplicationAiHarnessStorage& storage,
                                    MemoryPermission canReadMemory = {});

    // The store's published file of a reference in a Work.
    static PublishedFileLoader publishedFilesOf(ApplicationAiHarnessStorage& storage);

    QCoro::Task<ReferenceInspections> read(MessageReferenceAnchor anchor) const;

    static bool safeFileName(const QString& name, WorkFileFormat format);
    // Business references: a kind letter, an ordinal (or "_" + 48 hex + "_" + ordinal), dotted children.
    static bool isBusinessReference(const QString& text);
    static bool isFileReference(const QString& text);
    // Business, file ("X3") and memory-document ("M_" + 48 hex) references.
    static bool isMessageReference(const QString& text);

private:
    WorkTurnRepositoryPort& _storage;
    PublishedFileLoader _publishedFiles;
    MemoryPermission _canReadMemory;
};
