#pragma once

#include "ai_harness/core/capability_reference_tree.h"
#include "ai_harness/core/form_vnext_evaluation.h"
#include "utils/json_value.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

// What a save receives: the evaluation, the chosen save mode, and the runtime's hook that
// re-prepares the form's publication for the evaluation about to be written.
struct FormVNextSaveEntry {
    FormVNextEvaluation evaluation;
    QString saveMode;
    std::function<void(const FormVNextEvaluation&)> prepare = {};

    void prepareSubmission(const FormVNextEvaluation& evaluation) const;
};

// The business object a save produced, as a publishable tree.
struct FormVNextSaveResult {
    QString type;  // "business_save_result", "tag_binding_result", "calendar", ...
    CapabilityReferenceTreeNode node = {};
    CapabilityReferenceTreeDefinition referenceTree = {};
};

// What a successful save returns.
struct FormVNextSaveReceipt {
    std::optional<FormVNextSaveResult> result = {};  // published under a new view reference
    std::optional<JsonObject> savedResult = {};      // shown as "saved_result" when it fits
};

// A save failure the adapter can classify. A failure that certainly wrote nothing must be
// thrown as this with `notWritten`; anything else escaping a save means the outcome is unknown.
class FormVNextSaveFailure : public std::exception {
public:
    FormVNextSaveFailure(QString code, std::optional<QString> message, bool notWritten, bool partial = false,
                         bool haltsBatch = true);

    const QString& code() const { return _code; }
    const std::optional<QString>& message() const { return _message; }
    bool notWritten() const { return _notWritten; }
    bool partial() const { return _partial; }
    // The forms after this one in the same submission must not be attempted.
    bool haltsBatch() const { return _haltsBatch; }
    const char* what() const noexcept override { return _what.constData(); }

private:
    QString _code;
    std::optional<QString> _message;
    bool _notWritten;
    bool _partial;
    bool _haltsBatch;
    QByteArray _what;
};

// How the runtime reports a save that threw: the form's entry and what happens to the
// forms after it in the same submission.
struct FormVNextSaveFailureReport {
    QString status;                  // "not_written", "partial_failure" or "outcome_unknown"
    QString code;                    // normalised: a malformed unregistered code is "business_rule_rejected"
    std::optional<QString> message;  // safe text; absent for a not-written failure without message
    bool haltsLaterForms = false;
    // The code of the later forms' "not attempted" entries, when the failure names one.
    std::optional<QString> laterFormsCode;

    bool notWritten() const { return status == u"not_written"; }
    // {"form", "status", "code", ["message"]}.
    JsonObject entry(const QString& formReference) const;

    // The report of whatever `save` threw: a FormVNextSaveFailure by its flags, anything else
    // as an unknown outcome.
    static FormVNextSaveFailureReport classify(const std::exception_ptr& error);
    static FormVNextSaveFailureReport fromFailure(const FormVNextSaveFailure& failure);
    static FormVNextSaveFailureReport unknownOutcome();
};
