#pragma once

#include <QString>
#include <functional>

// When a form field checks itself.
enum class AutovalidateMode { disabled, always, onUserInteraction, onUnfocus };

// A field validator: the error text, or a null string when the value passes.
using TextValidator = std::function<QString(const QString& text)>;

// The check of required fields: any non-empty text passes (blanks included).
QString requiredFieldError(const QString& text);
