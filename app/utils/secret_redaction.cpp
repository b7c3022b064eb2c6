#include "utils/secret_redaction.h"

#include <QRegularExpression>
#include <QStringList>
#include <functional>

namespace {

// Words of a key: split at every non-alphanumeric character and where a lower-case
// letter or digit is followed by an upper-case one ("x-api-key", "accessKeyId").
QStringList secretRedactionWords(QStringView name) {
    QStringList words;
    QString current;
    for (const QChar c : name) {
        if (!c.isLetterOrNumber()) {
            if (!current.isEmpty())
                words.append(current.toLower());
            current.clear();
            continue;
        }
        if (c.isUpper() && !current.isEmpty() && !current.back().isUpper()) {
            words.append(current.toLower());
            current.clear();
        }
        current += c;
    }
    if (!current.isEmpty())
        words.append(current.toLower());
    return words;
}

// Rebuilds `text` with every match of `pattern` replaced by what `replace` makes of it.
QString secretRedactionReplace(const QString& text, const QRegularExpression& pattern,
                               const std::function<QString(const QRegularExpressionMatch&)>& replace) {
    QString out;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += replace(m);
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

}  // namespace

QString redactedSecretText() {
    return QStringLiteral("<redacted>");
}

bool isSecretKeyName(QStringView name) {
    const QString lower = name.toString().toLower();
    if (lower == u"authorization" || lower == u"cookie" || lower == u"password" || lower == u"secret" ||
        lower == u"apikey" || lower.endsWith(u"token"))
        return true;
    const QStringList words = secretRedactionWords(name);
    const QString compact = words.join(QString());
    static const char* const secretParts[] = {
        "password", "passwd",        "secret", "token",      "apikey",   "accesskey",  "privatekey",
        "smscode",  "authorization", "cookie", "credential", "authword", "jsessionid", "rememberme",
    };
    for (const char* part : secretParts) {
        if (compact.contains(QLatin1String(part)))
            return true;
    }
    for (const QString& word : words) {
        if (word == u"key" || word == u"pwd" || word == u"sms")
            return true;
    }
    return false;
}

bool isMaskedSecretPairValue(QStringView value) {
    return value.compare(u"true", Qt::CaseInsensitive) != 0 &&
           value.compare(u"false", Qt::CaseInsensitive) != 0;
}

QString redactSecretsInText(const QString& text) {
    static const QRegularExpression jsonMember(
        QStringLiteral(R"re("((?:[^"\\]|\\.)*)"(\s*:\s*)("(?:[^"\\]|\\.)*"|[^,}\]\s]+))re"));
    // A key starting a line (a header line: its value is the rest of the line), or one
    // after a separator (its value ends at the next separator).
    static const QRegularExpression lineKey(
        QStringLiteral(R"re((^[ \t]*)([A-Za-z][A-Za-z0-9_.-]*)([ \t]*:[ \t]*)([^\n]+))re"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression separatedKey(QStringLiteral(
        R"re(([,;{(\[|&?][ \t]*|:[ \t]+)([A-Za-z][A-Za-z0-9_.-]*)([ \t]*:[ \t]*)([^,;}\])&\n]+))re"));
    static const QRegularExpression pair(
        QStringLiteral(R"re((^|[^A-Za-z0-9_.-])([A-Za-z][A-Za-z0-9_.-]*)(\s*=\s*)([^&\s;,"'#]+))re"));
    static const QRegularExpression bearer(QStringLiteral(R"re(\b(bearer\s+)[A-Za-z0-9._~+/=-]+)re"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString masked = redactedSecretText();

    QString out = secretRedactionReplace(
        text, bearer, [&](const QRegularExpressionMatch& m) -> QString { return m.captured(1) + masked; });
    out = secretRedactionReplace(out, jsonMember, [&](const QRegularExpressionMatch& m) -> QString {
        if (!isSecretKeyName(m.capturedView(1)))
            return m.captured(0);
        return QLatin1Char('"') + m.captured(1) + QLatin1Char('"') + m.captured(2) + QLatin1Char('"') +
               masked + QLatin1Char('"');
    });
    const auto keyValue = [&](const QRegularExpressionMatch& m) -> QString {
        if (!isSecretKeyName(m.capturedView(2)))
            return m.captured(0);
        return m.captured(1) + m.captured(2) + m.captured(3) + masked;
    };
    out = secretRedactionReplace(out, lineKey, keyValue);
    out = secretRedactionReplace(out, separatedKey, keyValue);
    out = secretRedactionReplace(out, pair, [&](const QRegularExpressionMatch& m) -> QString {
        if (!isSecretKeyName(m.capturedView(2)) || !isMaskedSecretPairValue(m.capturedView(4)))
            return m.captured(0);
        return m.captured(1) + m.captured(2) + m.captured(3) + masked;
    });
    return out;
}
