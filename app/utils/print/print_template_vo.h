#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>

// A print layout stored on the server per tenant and delivered with the user's
// details; `jsonTemplate` holds the layout engine's template object as JSON text.
class PrintTemplateVo {
public:
    qint64 id = 0;  // negative: not stored on the server yet (the built-in label template is -1)
    qint64 tenantId = 0;
    QString code;
    QString name;
    std::optional<QString> url;
    std::optional<qint64> urlVersionId;
    QString jsonTemplate;

    // Throws FormatException when id, code, name or jsonTemplate is missing or mistyped,
    // or a number field holds something else; integer fields take a number's integer part.
    static PrintTemplateVo fromJson(const JsonValue& json);
    // All seven keys; url and urlVersionId as null when absent.
    JsonValue toJson() const;

    bool operator==(const PrintTemplateVo&) const = default;
};
