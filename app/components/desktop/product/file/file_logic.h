#pragma once

#include "model/sys/file_vo.h"

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

namespace product_file {

inline const QString kLocalFolder = QStringLiteral("/Tarno/File/");
inline const QString kReadRight = QStringLiteral("file_upload_fr");
inline const QString kWriteRight = QStringLiteral("file_upload_fw");
inline const QString kDrawReadRight = QStringLiteral("biz_stock_draw_r");
inline const QString kDrawWriteRight = QStringLiteral("biz_stock_draw_w");

enum class FileKind { picture, pdf, other };
// By the exact extension: the picture extensions in small or capital letters, ".pdf" or
// ".PDF"; anything else (also none) is other.
FileKind fileKind(const FileVo& file);

// The local name of a download: the last path component of the server's name. None when
// nothing usable is left: empty, ".", "..", or a character Windows forbids in names (":"
// would open an alternate data stream), or a control character.
std::optional<QString> localFileName(const std::optional<QString>& originalName);
// The documents folder, "/Tarno/File/" and the name; none when the name is refused.
std::optional<QString> localFilePath(const QString& documents, const std::optional<QString>& originalName);
// The folder downloads go to.
QString localFolder(const QString& documents);

// The image cache key of a stored file: the path of its address (host and query ignored).
QString imageCacheKey(const QString& url);

// The upload button's label: " 上传" idle, " 上传中..." and the percentage (only above 0).
QString uploadLabel(bool uploading, double fraction);
// The drawing upload button's label.
QString drawUploadLabel(bool uploading, double fraction, bool mayWrite);

// The download dialog's state.
struct DownloadState {
    bool downloaded = false;
    bool downloading = false;
    bool failed = false;
    double progress = 0;

    void start();
    // One progress report: 0 to 100, 100 or more ends it, below 0 is a failure.
    void apply(double value);
    QString statusText() const;
    std::optional<QColor> statusColor() const;
    // "下载" or, after a failure, "重试".
    QString mainButtonText() const { return failed ? QStringLiteral("重试") : QStringLiteral("下载"); }
    // The message line's end.
    QString stateText() const {
        return downloaded ? QStringLiteral("已下载至本地") : QStringLiteral("是否下载至本地？");
    }
};

// The selected drawing after a load: the one with `limitFileId` (its last position) when
// given, moved back into the list.
int drawingSelection(const std::vector<FileVo>& files, const std::optional<QString>& limitFileId,
                     int current);

// The drawing viewer lays list and preview side by side above 800 design units.
bool drawingSideBySide(double designWidth);

}  // namespace product_file
