#pragma once

#include "components/desktop/common/workspace_business_window.h"
#include "dao/http_cancel_token.h"
#include "dao/http_request.h"
#include "dao/sys_dao.h"
#include "model/sys/common_message.h"
#include "model/sys/file_vo.h"
#include "utils/json_value.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;

// What the attachment panel, its previews and the drawing viewer reach outside; app()
// wires the app's.
struct FilePorts {
    std::function<bool(const QString& right)> hasResource;
    std::function<QCoro::Task<std::optional<std::vector<FileVo>>>(QString objectId, QString objectType,
                                                                  QString prefix)>
        selectFiles;
    std::function<QCoro::Task<std::optional<FileVo>>(QString path, QString objectId, QString objectType,
                                                     HttpProgressCallback progress, QString prefix)>
        uploadFile;
    // Asks the question and, when confirmed, posts the parameters in the query.
    std::function<QCoro::Task<std::optional<CommonMessage>>(QString path, QString question,
                                                            JsonObject parame)>
        confirmPost;
    // The platform's open-file dialog for one file of any type.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)> pickFile;
    std::function<QCoro::Task<QByteArray>(QString url)> fetchBytes;
    std::function<QCoro::Task<DownloadResult>(HttpCancelToken token, QString url,
                                              std::function<void(double)> progress, QString savePath)>
        download;
    // Opens a local file or folder with the system's program; false when that failed.
    std::function<bool(const QString& path)> openLocal;
    std::function<QString()> documents;
    // A production dialog (or page) with the content; its result, none when refused.
    std::function<QCoro::Task<std::optional<QVariant>>(QWidget* context, WorkspaceContentBuilder builder)>
        openDialog;
    std::function<void(const QString& text)> successToast;
    AppClock* clock = nullptr;
    // Pictures by the path of their address, shared by the controls made from these ports.
    std::shared_ptr<QHash<QString, QImage>> pictures = std::make_shared<QHash<QString, QImage>>();

    static FilePorts app();
};
