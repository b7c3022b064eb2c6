#pragma once

#include "utils/json_value.h"

#include <QDateTime>
#include <optional>

// A file attached to a business object.
struct FileVo {
    std::optional<QString> id;
    std::optional<QString> ext;  // with its dot
    std::optional<QString> originalName;
    std::optional<QString> bucketName;
    std::optional<QString> endpoint;
    std::optional<QString> flag;  // "file" or "pic"
    std::optional<QString> fileType;
    std::optional<qint64> fileSize;
    std::optional<qint64> tenantId;
    std::optional<QString> url;
    std::optional<QDateTime> createDate;  // ISO 8601 text on the wire
    std::optional<QString> createUserId;

    static FileVo fromJson(const JsonValue& json);
    JsonValue toJson() const;

    // ISO 8601 date-time text; a time with a zone becomes UTC. Throws FormatException.
    static QDateTime parseDateTime(const QString& text);
    // "yyyy-MM-ddTHH:mm:ss.zzz" (microseconds are not kept), with "Z" for UTC times.
    static QString formatDateTime(const QDateTime& time);
};
