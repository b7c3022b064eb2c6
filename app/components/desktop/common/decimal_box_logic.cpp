#include "components/desktop/common/decimal_box_logic.h"

#include <QRegularExpression>

namespace decimal_box {

std::optional<Decimal> parseDecimal(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text)
        if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-')
            kept.append(c);
    if (kept.isEmpty() || kept == u"-" || kept == u"." || kept == u"-.")
        return std::nullopt;
    const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("(-?)(\\d*)(?:\\.(\\d*))?")));
    const QRegularExpressionMatch m = plain.match(kept);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    QString normal = m.captured(1) + (m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2));
    if (!m.captured(3).isEmpty())
        normal += u'.' + m.captured(3);
    return Decimal::tryParse(normal);
}

QString formatDecimal(const std::optional<Decimal>& value, std::optional<int> precision) {
    if (!value)
        return QString();
    const Decimal shown = value->round(precision.value_or(2));
    return shown.isZero() ? QStringLiteral("0") : shown.toString();
}

Decimal atLeast(const Decimal& value, const std::optional<Decimal>& min) {
    return min && value < *min ? *min : value;
}

Decimal stepped(const std::optional<Decimal>& fromText, const std::optional<Decimal>& value, int delta,
                const std::optional<Decimal>& min) {
    const Decimal base = fromText ? *fromText : value ? *value : Decimal(0);
    return atLeast(base + Decimal(delta), min);
}

}  // namespace decimal_box
