#include "components/desktop/product/file/file_logic.h"

#include "utils/string_utils.h"

#include <QDir>
#include <QUrl>
#include <algorithm>

namespace product_file {

FileKind fileKind(const FileVo& file) {
    if (StringUtils::isImage(file.ext))
        return FileKind::picture;
    if (file.ext && StringUtils::isPdf(*file.ext))
        return FileKind::pdf;
    return FileKind::other;
}

std::optional<QString> localFileName(const std::optional<QString>& originalName) {
    QString name = originalName.value_or(QString());
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == u"." || name == u"..")
        return std::nullopt;
    static constexpr char16_t kForbidden[] = u"<>:\"|?*";
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringView(kForbidden).contains(c))
            return std::nullopt;
    }
    return name;
}

QString localFolder(const QString& documents) {
    return QDir::cleanPath(documents + kLocalFolder) + QLatin1Char('/');
}

std::optional<QString> localFilePath(const QString& documents, const std::optional<QString>& originalName) {
    const std::optional<QString> name = localFileName(originalName);
    if (!name)
        return std::nullopt;
    const QString folder = localFolder(documents);
    const QString path = QDir::cleanPath(folder + *name);
    // The name has no separators left, so this holds; kept as the last word on it.
    if (!path.startsWith(folder))
        return std::nullopt;
    return path;
}

QString imageCacheKey(const QString& url) {
    return QUrl(url).path();
}

QString uploadLabel(bool uploading, double fraction) {
    if (!uploading)
        return QStringLiteral(" 上传");
    QString text = QStringLiteral(" 上传中...");
    if (fraction > 0)
        text += QString::number(fraction * 100, 'f', 0) + QLatin1Char('%');
    return text;
}

QString drawUploadLabel(bool uploading, double fraction, bool mayWrite) {
    if (!uploading)
        return QStringLiteral("上传图纸 ") + (mayWrite ? QString() : QStringLiteral("(无权限)"));
    QString text = QStringLiteral("上传中...");
    if (fraction > 0)
        text += QString::number(fraction * 100, 'f', 0) + QStringLiteral(" %");
    return text;
}

void DownloadState::start() {
    downloading = true;
    progress = 0;
    failed = false;
}

void DownloadState::apply(double value) {
    if (value >= 0) {
        progress = value;
        if (value >= 100) {
            downloading = false;
            downloaded = true;
        }
    } else {
        failed = true;
        downloading = false;
    }
}

QString DownloadState::statusText() const {
    if (failed)
        return QStringLiteral("下载失败，请重试");
    if (progress >= 100)
        return QStringLiteral("下载成功");
    if (downloading)
        return QStringLiteral("下载进度: ") + QString::number(progress, 'f', 1) + QLatin1Char('%');
    return QString();
}

std::optional<QColor> DownloadState::statusColor() const {
    if (failed)
        return QColor(Qt::red);
    if (progress >= 100)
        return QColor(Qt::darkGreen);
    if (downloading)
        return QColor(0xFF3780F4);
    return std::nullopt;
}

int drawingSelection(const std::vector<FileVo>& files, const std::optional<QString>& limitFileId,
                     int current) {
    int index = current;
    if (limitFileId) {
        for (size_t i = 0; i < files.size(); ++i) {
            if (files[i].id == limitFileId)
                index = int(i);
        }
    }
    if (index >= int(files.size()))
        index = int(files.size()) - 1;
    return std::max(index, 0);
}

bool drawingSideBySide(double designWidth) {
    return designWidth > 800;
}

}  // namespace product_file
