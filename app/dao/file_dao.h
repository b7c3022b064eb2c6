#pragma once

#include "dao/http_request.h"
#include "model/sys/file_vo.h"

#include <QCoroTask>
#include <optional>
#include <vector>

// Files attached to business objects and picture uploads.
class FileDao {
public:
    // The object's files; nothing when the list is absent or empty.
    static QCoro::Task<std::optional<std::vector<FileVo>>> selectFiles(
        QString objectId, QString objectType, QString urlPrefix = QStringLiteral("core/config"));
    // Uploads the file as the form field "file"; the stored file when the status is 200.
    static QCoro::Task<std::optional<FileVo>> uploadFile(QString filePath, QString objectId,
                                                         QString objectType,
                                                         HttpProgressCallback onProgress = {},
                                                         QString urlPrefix = QStringLiteral("core/config"));
    // Uploads a picture once per content (by its MD5); the stored name, id followed by
    // extension. Never fails: it shows "文件上传失败" and gives nothing.
    static QCoro::Task<std::optional<QString>> uploadPic(QString filePath);

    // The name a file is uploaded under: its base name only, never the local folders.
    static QString uploadFileName(const QString& path);
};
