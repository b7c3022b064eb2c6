#include "components/desktop/common/form_field.h"

QString requiredFieldError(const QString& text) {
    return text.isEmpty() ? QStringLiteral("此字段为必填项") : QString();
}
