#pragma once

#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

// Whether a failed call may have changed business data.
enum class CapabilityOutcomeCertainty { confirmed, unknown };
const EnumTable<CapabilityOutcomeCertainty>& capabilityOutcomeCertainties();

// The first problem found in a call's arguments, e.g. path "arguments.forms[2].quantity"
// with reason "missing_field".
struct CapabilityArgumentIssue {
    QString path;
    QString reason;
    // The form field concerned; only with the form-change paths ("changes[0].field").
    std::optional<QString> field;

    // {"path", "reason"} and "field" only when present.
    JsonObject toJson() const;
    // A stored issue; anything that is not one of the accepted forms gives nullopt, never an error.
    static std::optional<CapabilityArgumentIssue> fromJson(const JsonValue& json);

    bool operator==(const CapabilityArgumentIssue& other) const = default;
};

// A business or boundary failure of a capability call. Executors and adapters throw it;
// the harness turns it into a failure outcome whose message, retry flag and suggested
// action come from HarnessFailureTaxonomy.
class CapabilityFailure : public std::exception {
public:
    explicit CapabilityFailure(QString code,
                               CapabilityOutcomeCertainty certainty = CapabilityOutcomeCertainty::confirmed,
                               std::optional<CapabilityArgumentIssue> argumentIssue = std::nullopt,
                               std::optional<QString> message = std::nullopt);

    const QString& code() const { return _code; }
    const std::optional<CapabilityArgumentIssue>& argumentIssue() const { return _argumentIssue; }
    // Replaces the taxonomy's message (after it is made safe) when present.
    const std::optional<QString>& message() const { return _message; }
    CapabilityOutcomeCertainty certainty() const { return _certainty; }

    const char* what() const noexcept override { return _what.constData(); }

    // The common constant failures, all confirmed.
    static const CapabilityFailure& contextChanged();
    static const CapabilityFailure& capabilityContractUnavailable();
    static const CapabilityFailure& capabilityUnavailable();

private:
    QString _code;
    std::optional<CapabilityArgumentIssue> _argumentIssue;
    std::optional<QString> _message;
    CapabilityOutcomeCertainty _certainty;
    QByteArray _what;
};
