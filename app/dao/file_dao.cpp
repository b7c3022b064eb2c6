#include "dao/file_dao.h"

#include "dao/app_dio.h"
#include "dao/common_dao.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/log_util.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

HttpFormData fileDaoForm(const QString& filePath) {
    HttpFormData form;
    HttpFormData::File file;
    file.field = QStringLiteral("file");
    file.fileName = FileDao::uploadFileName(filePath);
    file.path = filePath;
    form.files.append(file);
    return form;
}

QString fileDaoStoredName(const JsonValue& stored) {
    const QString* id = stored[u"id"].asString();
    const QString* ext = stored[u"ext"].asString();
    if (!id || !ext)
        throw StateError(QStringLiteral("The upload reply has no id or ext"));
    return *id + *ext;
}

}  // namespace

QString FileDao::uploadFileName(const QString& path) {
    // Both separators: a Windows path must not leak its folders either.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? path : path.mid(cut + 1);
}

QCoro::Task<std::optional<std::vector<FileVo>>> FileDao::selectFiles(QString objectId, QString objectType,
                                                                     QString urlPrefix) {
    const QString path = urlPrefix + QStringLiteral("/upload_fr/file_list.ajax?objectType=") +
                         httpEncodeQueryComponent(objectType) + QStringLiteral("&objectId=") +
                         httpEncodeQueryComponent(objectId);
    const std::optional<JsonArray> list = co_await CommonDao::loadList(path);
    if (!list || list->isEmpty())
        co_return std::nullopt;
    std::vector<FileVo> files;
    files.reserve(static_cast<size_t>(list->size()));
    for (const JsonValue& entry : *list)
        files.push_back(FileVo::fromJson(entry));
    co_return files;
}

QCoro::Task<std::optional<FileVo>> FileDao::uploadFile(QString filePath, QString objectId, QString objectType,
                                                       HttpProgressCallback onProgress, QString urlPrefix) {
    const QString path = urlPrefix + QStringLiteral("/upload_fw/doUpload.do?flag=file&objectType=") +
                         httpEncodeQueryComponent(objectType) + QStringLiteral("&objectId=") +
                         httpEncodeQueryComponent(objectId);
    const HttpResponse response = co_await AppDio::instance().post(
        path, fileDaoForm(filePath), HttpRequestOptions{}, std::move(onProgress));
    if (response.statusCode != 200)
        co_return std::nullopt;
    co_return FileVo::fromJson(response.data);
}

QCoro::Task<std::optional<QString>> FileDao::uploadPic(QString filePath) {
    std::optional<QString> failure;
    try {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            throw StateError(QStringLiteral("Cannot read %1: %2").arg(filePath, file.errorString()));
        QCryptographicHash hash(QCryptographicHash::Md5);
        if (!hash.addData(&file))
            throw StateError(QStringLiteral("Cannot read %1").arg(filePath));
        file.close();
        const QString digest = QString::fromLatin1(hash.result().toHex());
        LogUtil::d(QStringLiteral("文件上传 - hash ") + digest);
        const CommonMessage known = co_await CommonDao::loadByUrl(
            QStringLiteral("core/config/upload/check_md5.do?flag=pic&md5=") + digest);
        if (!known.result.isNull())
            co_return fileDaoStoredName(known.result);
        const HttpResponse response = co_await AppDio::instance().post(
            QStringLiteral("core/config/upload/doUpload.do?flag=pic"), fileDaoForm(filePath));
        co_return fileDaoStoredName(response.data);
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    LogUtil::e(*failure);
    InfoUtils::error(QStringLiteral("文件上传失败"));
    co_return std::nullopt;
}
