#pragma once

#include <QRegularExpression>
#include <QString>

// A pattern that must match the whole text. Write it without "^" and "$": Qt's "$" also
// matches before a final "\n", so "name\n" would pass a "^name$" check.
QRegularExpression anchoredRegex(
    const QString& pattern, QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);
