#pragma once

#include "utils/enum_table.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// What the model is told to do after a failure. `none` belongs to successful outcomes only.
enum class HarnessFailureAction {
    none,
    retry,
    clarify,
    correctArguments,
    reauthorize,
    queryCurrentState,
    stop
};
// name: the value's name; code: the wire value sent to the model and stored ("correct_arguments").
const EnumTable<HarnessFailureAction, QString>& harnessFailureActions();
const QString& harnessFailureActionWireValue(HarnessFailureAction action);

// The one fixed table from failure code to suggested action, retry flag and Chinese message.
// Codes outside the table get action stop, not retryable, and the default message.
class HarnessFailureTaxonomy {
public:
    struct Entry {
        QString code;
        HarnessFailureAction action;
        bool retryable;
        QString message;
    };

    // Every entry, in the table's order.
    static const std::vector<Entry>& entries();
    static const QString& defaultMessage();

    // Control characters (except tab, line feed, carriage return) become U+FFFD; a text of
    // more than 512 code points is cut to 511 followed by "…".
    static QString safeMessage(QStringView message);
    // A registered or well-formed code unchanged, else "business_rule_rejected".
    static QString normalizeCapabilityCode(const QString& code);
    static bool isRegistered(QStringView code);
    static HarnessFailureAction actionFor(QStringView code);
    static bool retryableFor(QStringView code);
    // The message the model is given for a code (and the reason word of its argument issue).
    static QString providerMessageFor(QStringView code,
                                      const std::optional<QString>& argumentReason = std::nullopt);

private:
    static const QString& samePreparationVersionMessage();
};
