#pragma once

#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/input_acceptance.h"
#include "ai_harness/core/input_contract.h"
#include "ai_harness/core/input_type.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QHash>
#include <QList>
#include <memory>

namespace input_test {

inline JsonValue json(const char* text) {
    return JsonReader::parse(QString::fromUtf8(text));
}
inline QString text(const JsonValue& value) {
    return JsonWriter::write(value);
}

// Reads {"v": raw} through a one-field contract: "ok <normalised JSON>" or "<path> <reason>".
inline QString readField(const InputTypePtr& type, const char* raw,
                         const InputEnvironment& environment = {}) {
    const InputContract contract({InputField(QStringLiteral("v"), type)});
    JsonObject input;
    input.insert(QStringLiteral("v"), json(raw));
    try {
        const InputEvaluation evaluation = contract.evaluate(input, environment, false);
        if (!evaluation.rejections.isEmpty())
            return evaluation.rejections.front().path() + u' ' + evaluation.rejections.front().reason();
        return QStringLiteral("ok ") + text(evaluation.normalized.value(u"v"));
    } catch (const InputRejection& rejection) {
        return rejection.path() + u' ' + rejection.reason();
    }
}

// The references a test work has published: text -> operand; a reference named "expired..."
// fails as expired, anything unknown as invalid.
class FakeInputAuthority final : public InputReferenceAuthority {
public:
    QHash<QString, JsonValue> operands;
    QList<std::pair<QString, QString>> asked;

    JsonValue resolveOperand(const QString& reference, const QString& purpose) override {
        asked.append({reference, purpose});
        if (reference.startsWith(u"expired"))
            throw CapabilityFailure(QStringLiteral("reference_expired"));
        if (!operands.contains(reference))
            throw CapabilityFailure(QStringLiteral("invalid_arguments"));
        return operands.value(reference);
    }
};

// Resolves business names from a fixed list of (identity, exact keys).
class FakeBusinessSession final : public BusinessResolutionSession {
public:
    struct Entry {
        QString identity;
        QStringList keys;
    };
    QList<Entry> entries;
    QList<BusinessSelectionInput> asked;

    BusinessSelectionResult selectCurrent(const BusinessResolverKey& key, const BusinessSelectionInput& value,
                                          const BusinessCandidateScope& scope,
                                          bool blankMeansCleared) override {
        asked.append(value);
        if (const auto* selection = std::get_if<BusinessInputSelection>(&value)) {
            const QString identity = selection->target.toObject().value(u"id").toString();
            if (scope.allowedIdentities && !scope.allowedIdentities->contains(identity))
                throw CapabilityFailure(QStringLiteral("business_reference_scope_mismatch"));
            return BusinessSelectionResult::resolved(identity, JsonObject(), JsonValue(identity), {});
        }
        const QString name = std::get<QString>(value).trimmed();
        if (name.isEmpty() && blankMeansCleared)
            return BusinessSelectionResult::cleared();
        QList<Entry> found;
        for (const Entry& e : entries) {
            if (e.keys.contains(name) &&
                (!scope.allowedIdentities || scope.allowedIdentities->contains(e.identity)))
                found.append(e);
        }
        if (found.size() == 1) {
            JsonObject projection;
            projection.insert(QStringLiteral("name"), found.front().keys.front());
            return BusinessSelectionResult::resolved(found.front().identity, projection, JsonValue(name), {});
        }
        return BusinessSelectionResult::unresolved(BusinessSelectionIssue{
            found.isEmpty() ? QStringLiteral("not_found") : QStringLiteral("ambiguous"),
            QStringLiteral("未找到"),
            {},
            false});
    }

    std::optional<BusinessSelectionResult> currentByIdentity(const BusinessResolverKey&,
                                                             const QString& identity) override {
        for (const Entry& e : entries) {
            if (e.identity == identity)
                return BusinessSelectionResult::resolved(identity, JsonObject(), JsonValue(e.keys.front()),
                                                         {});
        }
        return std::nullopt;
    }
};

}  // namespace input_test
