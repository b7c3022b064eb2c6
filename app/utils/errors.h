#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <stdexcept>

// The four programming-error kinds the system reports with fixed messages.
// Each carries its exact message; what() gives it as UTF-8.
class TarnoError : public std::runtime_error {
public:
    explicit TarnoError(const QString& message);
    const QString& message() const { return _message; }

private:
    QString _message;
};

class StateError : public TarnoError {
public:
    using TarnoError::TarnoError;
};

class ArgumentError : public TarnoError {
public:
    using TarnoError::TarnoError;
};

class UnsupportedError : public TarnoError {
public:
    using TarnoError::TarnoError;
};

class FormatException : public TarnoError {
public:
    using TarnoError::TarnoError;
};

// The one text of any failure for logs and notices: the exact message of project errors,
// what() of other exceptions (HTTP failures carry their message there), "unknown error"
// for anything else.
QString describeError(std::exception_ptr error);
// The same text, or none when the failure carries none (not a std::exception, or no
// failure at all), for callers with their own word for that case.
std::optional<QString> describeErrorIfKnown(std::exception_ptr error);
