#pragma once

#include "ai_harness/core/bound_operation_declaration.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/capability_reference_tree.h"
#include "ai_harness/core/resolved_operation_target.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ApplicationAiHarnessStorage;
class CapabilityExecutionContext;
class CapabilityReferenceStore;
class TurnCancellationToken;

// How reference ids are written; the store only speaks the Work-local form ("Q3", "R4.2").
enum class CapabilityReferenceFormat { compactWork };

// One live entry behind a reference id. Immutable once written.
struct CapabilityReferenceEntry {
    std::optional<QString> gateOwner;
    CapabilityReferenceOrigin origin = CapabilityReferenceOrigin::input;
    std::optional<QString> parent;
    // The business object behind the reference; its type is the producing runtime's affair.
    // Runtimes store a std::shared_ptr<T> so that `resolve<T>` finds it.
    std::any target;
    // Operation id -> bound target, in declaration order.
    std::vector<std::pair<QString, std::any>> operations;
    JsonObject operands;
    bool addressable = false;

    const std::any* operationTarget(const QString& operationId) const;
};

// What a runtime proposes for one reference of a batch.
struct CapabilityReferenceEntryDraft {
    QString reference;
    CapabilityReferenceOrigin origin = CapabilityReferenceOrigin::input;
    std::optional<QString> parent = {};
    std::any target = {};
    QList<BoundOperationDeclaration> operations = {};
    bool addressable = false;
    bool carriesOperands = false;
    std::optional<QString> gateOwner = {};
    JsonObject operands = {};
};

struct CapabilityReferenceMetadata {
    QString reference;
    CapabilityReferenceOrigin origin = CapabilityReferenceOrigin::input;
    std::optional<QString> parent;
};

// A checked batch of entries that goes live at once when activated, after the step that
// produced it has been recorded durably.
class CapabilityReferenceGeneration {
public:
    const QString& workId() const { return _workId; }
    const std::vector<std::pair<QString, CapabilityReferenceEntry>>& entries() const { return _entries; }
    const QStringList& replaceTrees() const { return _replaceTrees; }
    bool activated() const { return _activated; }
    // Installs the generation; StateError "Reference generation already activated" the second time.
    void activate();

private:
    friend class CapabilityReferenceStore;
    CapabilityReferenceGeneration(CapabilityReferenceStore& store, QString workId,
                                  std::vector<std::pair<QString, CapabilityReferenceEntry>> entries,
                                  QStringList replaceTrees);

    CapabilityReferenceStore& _store;
    QString _workId;
    std::vector<std::pair<QString, CapabilityReferenceEntry>> _entries;
    QStringList _replaceTrees;
    bool _activated = false;
};

// The Work-local short ids of the business objects tool results show the model ("Q3", "R4.2",
// "F2.1"), what stands behind each, and the gates that serialise calls on one form draft. One
// store per signed-in user and tenant; entries and gates live in memory, the per-Work counters
// in the agent store. Failures are CapabilityFailure values (confirmed).
class CapabilityReferenceStore {
public:
    // Next ordinal of (Work, kind letter); the first is 1.
    using OrdinalReserver = std::function<QCoro::Task<qint64>(QString kind, QString workId)>;

    CapabilityReferenceStore(OrdinalReserver reserver, QString tenantId, QString userId);
    CapabilityReferenceStore(const CapabilityReferenceStore&) = delete;
    CapabilityReferenceStore& operator=(const CapabilityReferenceStore&) = delete;
    // The store of one user and tenant over the agent storage's counters.
    static std::unique_ptr<CapabilityReferenceStore> compact(ApplicationAiHarnessStorage& storage,
                                                             QString tenantId, QString userId);

    const QString& tenantId() const { return _tenantId; }
    const QString& userId() const { return _userId; }
    CapabilityReferenceFormat format() const { return CapabilityReferenceFormat::compactWork; }
    // 48 lower-case hexadecimal characters from 24 secure random bytes.
    const QString& instanceId() const { return _instanceId; }

    // Grammar of ids.
    static std::optional<QChar> kindOf(const QString& reference);
    static bool isWellFormed(const QString& reference);
    static int depthOf(const QString& reference);
    static std::optional<QString> parentOf(const QString& reference);
    // "F2" for "F2.1.3"; none for other kinds.
    static std::optional<QString> formRootOf(const QString& reference);
    static bool isFormRoot(const QString& reference);
    // `reference` equals `root` or lies below it ("F20" is not inside "F2").
    static bool liesWithin(const QString& reference, const QString& root);
    // Whether `origin` admits the id (origin table).
    static bool originAdmits(CapabilityReferenceOrigin origin, const QString& reference);
    // The origin derived from an id; projection_error for a malformed id or a "G" id.
    static CapabilityReferenceOrigin originOf(const QString& reference);

    QCoro::Task<QString> reserve(QString kind, QString workId);
    std::shared_ptr<CapabilityReferenceGeneration> stageGeneration(
        const QList<CapabilityReferenceEntryDraft>& drafts, const QString& workId,
        const QStringList& replaceTrees = {});

    CapabilityReferenceMetadata metadata(const QString& reference, const QString& workId) const;
    ResolvedOperationTarget resolveOperationTarget(const QString& reference, const QString& operationId,
                                                   const QString& workId) const;
    void release(const QString& reference, const QString& workId);

    // Writes one live entry directly, keeping an existing entry's other fields; a new entry gets
    // the id's derived origin and parent. A form root gets its gate.
    void put(const QString& reference, const QString& workId, std::any target);
    // The raw target of a live entry; invalid_arguments for a malformed id, else reference_expired.
    const std::any& resolveAny(const QString& reference, const QString& workId) const;
    // The target of a live entry when it holds a std::shared_ptr<T>; else reference_expired.
    template <class T>
    std::shared_ptr<T> resolve(const QString& reference, const QString& workId) const {
        const std::any& target = resolveAny(reference, workId);
        if (const auto* typed = std::any_cast<std::shared_ptr<T>>(&target); typed && *typed)
            return *typed;
        throw CapabilityFailure(QStringLiteral("reference_expired"));
    }
    JsonValue resolveOperand(const QString& reference, const QString& key, const QString& workId) const;

    std::optional<QString> formGateOwner(const QString& reference, const QString& workId) const;
    bool hasFormRootGate(const QStringList& references, const QString& workId) const;
    // Waits for and holds the gates of the references' form roots until the call settles.
    QCoro::Task<> acquireFormRootGates(const TurnCancellationToken& token,
                                       CapabilityExecutionContext& context, QStringList references,
                                       QString workId);

    // The live (existing and addressable) entry, or nullptr.
    const CapabilityReferenceEntry* liveEntry(const QString& reference, const QString& workId) const;

private:
    friend class CapabilityReferenceGeneration;
    struct Gate {
        QFuture<void> tail;
    };
    using WorkKey = std::pair<QString, QString>;  // (Work id, reference id)

    const CapabilityReferenceEntry* entry(const QString& reference, const QString& workId) const;
    void install(const CapabilityReferenceGeneration& generation);
    void removeTree(const QString& root, const QString& workId);
    void ensureGate(const QString& root, const QString& workId);
    const CapabilityReferenceEntry& requireLive(const QString& reference, const QString& workId) const;

    OrdinalReserver _reserver;
    QString _tenantId;
    QString _userId;
    QString _instanceId;
    // Work id -> (reference id -> entry).
    QHash<QString, QHash<QString, CapabilityReferenceEntry>> _entries;
    QHash<WorkKey, Gate> _gates;
};
