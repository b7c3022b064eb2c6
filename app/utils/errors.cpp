#include "utils/errors.h"

TarnoError::TarnoError(const QString& message)
    : std::runtime_error(message.toStdString()), _message(message) {}
