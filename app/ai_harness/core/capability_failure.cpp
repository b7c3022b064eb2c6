#include "ai_harness/core/capability_failure.h"

#include "utils/anchored_regex.h"

#include <QRegularExpression>
#include <QSet>

namespace {

bool capabilityFailureFullMatch(const QRegularExpression& pattern, const QString& text) {
    return pattern.match(text).hasMatch();
}

// Reasons a plain argument path may carry.
const QSet<QString>& capabilityFailurePathReasons() {
    static const QSet<QString> reasons = {
        QStringLiteral("text"),
        QStringLiteral("boolean"),
        QStringLiteral("integer"),
        QStringLiteral("number"),
        QStringLiteral("decimal_string"),
        QStringLiteral("published_ref"),
        QStringLiteral("published_source"),
        QStringLiteral("business_name_or_ref"),
        QStringLiteral("business_resolver_ready"),
        QStringLiteral("unique_business_selection"),
        QStringLiteral("current_unique_choice"),
        QStringLiteral("date"),
        QStringLiteral("accepted_turn_calendar"),
        QStringLiteral("datetime"),
        QStringLiteral("bounded_array"),
        QStringLiteral("registered_object"),
        QStringLiteral("required_field"),
        QStringLiteral("field_read_only"),
        QStringLiteral("non_clearable"),
        QStringLiteral("unknown_field"),
        QStringLiteral("page_object"),
        QStringLiteral("non_negative_integer"),
        QStringLiteral("bounded_positive_integer"),
        QStringLiteral("page_aligned_offset"),
        QStringLiteral("registered_source_cardinality"),
        QStringLiteral("same_live_result_rows"),
        QStringLiteral("same_preparation_version"),
        QStringLiteral("missing_field"),
        QStringLiteral("unexpected_field"),
        QStringLiteral("finite_number"),
        QStringLiteral("reference_locator"),
        QStringLiteral("string"),
        QStringLiteral("registered_operation_invocation"),
        QStringLiteral("exact_operation_binding"),
        QStringLiteral("registered_page"),
        QStringLiteral("registered_search"),
        QStringLiteral("object"),
        QStringLiteral("array"),
        QStringLiteral("business"),
        QStringLiteral("ref"),
        QStringLiteral("dictionary"),
        QStringLiteral("unit"),
        QStringLiteral("scoped_choice"),
        QStringLiteral("registered_choice_type"),
        QStringLiteral("input_byte_limit"),
    };
    return reasons;
}

// Reasons of the form-change paths, which may name a form field.
const QSet<QString>& capabilityFailureFormChangeReasons() {
    static const QSet<QString> reasons = {
        QStringLiteral("current_form_child_reference_required"),
        QStringLiteral("use_full_operation_from_latest_menu"),
        QStringLiteral("unknown_field"),
        QStringLiteral("field_read_only"),
        QStringLiteral("duplicate_field"),
        QStringLiteral("include_all_editable_row_fields_once"),
        QStringLiteral("invalid_unit_choice"),
    };
    return reasons;
}

constexpr qsizetype kCapabilityFailureMaxPathLength = 512;

}  // namespace

const EnumTable<CapabilityOutcomeCertainty>& capabilityOutcomeCertainties() {
    static const EnumTable<CapabilityOutcomeCertainty> table{
        {CapabilityOutcomeCertainty::confirmed, QStringLiteral("confirmed"), 0, QString()},
        {CapabilityOutcomeCertainty::unknown, QStringLiteral("unknown"), 1, QString()},
    };
    return table;
}

JsonObject CapabilityArgumentIssue::toJson() const {
    JsonObject json;
    json.appendUnique(QStringLiteral("path"), path);
    json.appendUnique(QStringLiteral("reason"), reason);
    if (field)
        json.appendUnique(QStringLiteral("field"), *field);
    return json;
}

std::optional<CapabilityArgumentIssue> CapabilityArgumentIssue::fromJson(const JsonValue& json) {
    static const QRegularExpression plainPath = anchoredRegex(
        QStringLiteral(R"([a-zA-Z][a-zA-Z0-9_]{0,63}(?:\.[a-zA-Z][a-zA-Z0-9_]{0,63}|\.\?|\[[0-9]+\])*)"));
    static const QRegularExpression formChangePath = anchoredRegex(QStringLiteral(
        R"(changes\[[0-9]+\]\.field|child_changes\[[0-9]+\]\.(?:list|row|operation|fields(?:\[[0-9]+\]\.field)?))"));
    static const QRegularExpression fieldName =
        anchoredRegex(QStringLiteral(R"([a-zA-Z][a-zA-Z0-9_]{0,63})"));

    const JsonObject* object = json.asObject();
    if (!object)
        return std::nullopt;
    const QString* path = object->value(u"path").asString();
    const QString* reason = object->value(u"reason").asString();
    if (!path || !reason)
        return std::nullopt;
    const JsonValue& field = object->value(u"field");
    if (field.isNull() && capabilityFailurePathReasons().contains(*reason) &&
        path->size() <= kCapabilityFailureMaxPathLength && capabilityFailureFullMatch(plainPath, *path)) {
        return CapabilityArgumentIssue{*path, *reason, std::nullopt};
    }
    if (!capabilityFailureFullMatch(formChangePath, *path) ||
        !capabilityFailureFormChangeReasons().contains(*reason))
        return std::nullopt;
    if (field.isNull())
        return CapabilityArgumentIssue{*path, *reason, std::nullopt};
    const QString* name = field.asString();
    if (!name || !capabilityFailureFullMatch(fieldName, *name))
        return std::nullopt;
    return CapabilityArgumentIssue{*path, *reason, *name};
}

CapabilityFailure::CapabilityFailure(QString code, CapabilityOutcomeCertainty certainty,
                                     std::optional<CapabilityArgumentIssue> argumentIssue,
                                     std::optional<QString> message)
    : _code(std::move(code))
    , _argumentIssue(std::move(argumentIssue))
    , _message(std::move(message))
    , _certainty(certainty)
    , _what(_code.toUtf8()) {}

const CapabilityFailure& CapabilityFailure::contextChanged() {
    static const CapabilityFailure failure(QStringLiteral("context_changed"));
    return failure;
}

const CapabilityFailure& CapabilityFailure::capabilityContractUnavailable() {
    static const CapabilityFailure failure(QStringLiteral("capability_contract_unavailable"));
    return failure;
}

const CapabilityFailure& CapabilityFailure::capabilityUnavailable() {
    static const CapabilityFailure failure(QStringLiteral("capability_unavailable"));
    return failure;
}
