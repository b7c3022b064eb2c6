#include "ai_harness/core/form_vnext_save_adapter.h"

qint64 FormVNextSaveFailureMessageBudget::reservedBytes(const FormVNextSaveAdapter& adapter) {
    const auto* budget = dynamic_cast<const FormVNextSaveFailureMessageBudget*>(&adapter);
    return 4 * static_cast<qint64>(budget ? budget->failureMessageCodePoints() : kDefaultCodePoints);
}
