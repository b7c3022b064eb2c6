#include "ai_harness/core/form_vnext_save.h"

#include "ai_harness/core/harness_failure_taxonomy.h"

void FormVNextSaveEntry::prepareSubmission(const FormVNextEvaluation& evaluation) const {
    if (prepare)
        prepare(evaluation);
}

FormVNextSaveFailure::FormVNextSaveFailure(QString code, std::optional<QString> message, bool notWritten,
                                           bool partial, bool haltsBatch)
    : _code(std::move(code))
    , _message(std::move(message))
    , _notWritten(notWritten)
    , _partial(partial)
    , _haltsBatch(haltsBatch)
    , _what((QStringLiteral("Form save failed: ") + _code).toUtf8()) {}

JsonObject FormVNextSaveFailureReport::entry(const QString& formReference) const {
    JsonObject out{{QStringLiteral("form"), formReference},
                   {QStringLiteral("status"), status},
                   {QStringLiteral("code"), code}};
    if (message)
        out.appendUnique(QStringLiteral("message"), *message);
    return out;
}

FormVNextSaveFailureReport FormVNextSaveFailureReport::fromFailure(const FormVNextSaveFailure& failure) {
    FormVNextSaveFailureReport report;
    report.code = HarnessFailureTaxonomy::normalizeCapabilityCode(failure.code());
    if (failure.notWritten()) {
        report.status = QStringLiteral("not_written");
        if (failure.message())
            report.message = HarnessFailureTaxonomy::safeMessage(*failure.message());
        report.haltsLaterForms = failure.haltsBatch();
        return report;
    }
    report.haltsLaterForms = true;
    if (failure.partial()) {
        report.status = QStringLiteral("partial_failure");
        report.message = failure.message() ? HarnessFailureTaxonomy::safeMessage(*failure.message())
                                           : HarnessFailureTaxonomy::providerMessageFor(report.code);
        report.laterFormsCode = QStringLiteral("previous_partial_write");
    } else {
        report.status = QStringLiteral("outcome_unknown");
        report.message = HarnessFailureTaxonomy::providerMessageFor(report.code);
        report.laterFormsCode = QStringLiteral("previous_outcome_unknown");
    }
    return report;
}

FormVNextSaveFailureReport FormVNextSaveFailureReport::unknownOutcome() {
    FormVNextSaveFailureReport report;
    report.status = QStringLiteral("outcome_unknown");
    report.code = QStringLiteral("outcome_unknown");
    report.message = HarnessFailureTaxonomy::providerMessageFor(report.code);
    report.haltsLaterForms = true;
    report.laterFormsCode = QStringLiteral("previous_outcome_unknown");
    return report;
}

FormVNextSaveFailureReport FormVNextSaveFailureReport::classify(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const FormVNextSaveFailure& failure) {
        return fromFailure(failure);
    } catch (...) {
        return unknownOutcome();
    }
}
