#include "model/sys/file_vo.h"

#include "utils/errors.h"
#include "utils/json_fields.h"

#include <QRegularExpression>
#include <QTimeZone>

QDateTime FileVo::parseDateTime(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,6}))?)?)?\s*(Z|[+-]\d{2}(?::?\d{2})?)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        throw FormatException(QStringLiteral("Invalid date format: ") + text);
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QString fraction = m.captured(7);
    const int ms = fraction.isEmpty() ? 0 : QString(fraction + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid())
        throw FormatException(QStringLiteral("Invalid date format: ") + text);
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time);
    int offset = 0;
    if (zone.compare(u"Z", Qt::CaseInsensitive) != 0) {
        const QString digits = QString(zone).remove(u':');
        offset = digits.mid(1, 2).toInt() * 3600 + (digits.size() > 3 ? digits.mid(3, 2).toInt() * 60 : 0);
        if (zone.startsWith(u'-'))
            offset = -offset;
    }
    return QDateTime(date, time, QTimeZone(offset)).toUTC();
}

QString FileVo::formatDateTime(const QDateTime& time) {
    QString text = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (time.timeSpec() == Qt::UTC)
        text += u'Z';
    return text;
}

FileVo FileVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"FileVo");
    FileVo f;
    f.id = r.string(u"id");
    f.ext = r.string(u"ext");
    f.originalName = r.string(u"originalName");
    f.bucketName = r.string(u"bucketName");
    f.endpoint = r.string(u"endpoint");
    f.flag = r.string(u"flag");
    f.fileType = r.string(u"fileType");
    f.fileSize = r.integer(u"fileSize");
    f.tenantId = r.integer(u"tenantId");
    f.url = r.string(u"url");
    if (const auto created = r.string(u"createDate"))
        f.createDate = parseDateTime(*created);
    f.createUserId = r.string(u"createUserId");
    return f;
}

JsonValue FileVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id)
        .put(QStringLiteral("ext"), ext)
        .put(QStringLiteral("originalName"), originalName)
        .put(QStringLiteral("bucketName"), bucketName)
        .put(QStringLiteral("endpoint"), endpoint)
        .put(QStringLiteral("flag"), flag)
        .put(QStringLiteral("fileType"), fileType)
        .put(QStringLiteral("fileSize"), fileSize)
        .put(QStringLiteral("tenantId"), tenantId)
        .put(QStringLiteral("url"), url)
        .put(QStringLiteral("createDate"),
             createDate ? std::optional<QString>(formatDateTime(*createDate)) : std::optional<QString>())
        .put(QStringLiteral("createUserId"), createUserId);
    return w.toValue();
}
