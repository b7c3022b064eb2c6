#include "ai_harness/core/work_title_policy.h"

#include <QRegularExpression>
#include <QStringList>

QString WorkTitlePolicy::fromFirstInput(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const bool control = (c < 32 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 127 && c <= 159);
        if (!control)
            kept.append(QString::fromUcs4(&c, 1));
    }
    kept.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    kept.replace(u'\r', u'\n');
    static const QRegularExpression paragraphBreak(QStringLiteral("\\n\\s*\\n"));
    static const QRegularExpression whiteSpaceRun(QStringLiteral("\\s+"));
    for (const QString& part : kept.split(paragraphBreak)) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString collapsed = QString(trimmed).replace(whiteSpaceRun, QStringLiteral(" "));
        const auto codePoints = collapsed.toUcs4();
        if (codePoints.size() <= kMaxTitleCodePoints)
            return collapsed;
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()),
                                 kMaxTitleCodePoints);
    }
    return {};
}
