#include "utils/anchored_regex.h"

QRegularExpression anchoredRegex(const QString& pattern, QRegularExpression::PatternOptions options) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern), options);
}
