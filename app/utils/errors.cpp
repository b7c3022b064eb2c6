#include "utils/errors.h"

TarnoError::TarnoError(const QString& message)
    : std::runtime_error(message.toStdString()), _message(message) {}

QString describeError(std::exception_ptr error) {
    return describeErrorIfKnown(std::move(error)).value_or(QStringLiteral("unknown error"));
}

std::optional<QString> describeErrorIfKnown(std::exception_ptr error) {
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const TarnoError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return std::nullopt;
    }
}
