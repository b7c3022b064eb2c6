#pragma once

#include "utils/errors.h"

// An argument error that names the offending argument and its value, such as
// ("capabilityId", "math.Evaluate", "invalid registration"). message() is the bare message.
class ArgumentValueError : public ArgumentError {
public:
    ArgumentValueError(QString name, QString invalidValue, const QString& message)
        : ArgumentError(message), _name(std::move(name)), _invalidValue(std::move(invalidValue)) {}

    const QString& name() const { return _name; }
    const QString& invalidValue() const { return _invalidValue; }

private:
    QString _name;
    QString _invalidValue;
};
