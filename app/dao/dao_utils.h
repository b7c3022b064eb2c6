#pragma once

#include "model/sys/common_message.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QWidget;

// What the confirm-then-post dialog shows and runs.
struct ConfirmPostRequest {
    using ContentBuilder = std::function<QWidget*(QWidget* dialog, std::shared_ptr<JsonObject> parame,
                                                  const QString& message, std::function<void()> refresh)>;
    QString title;
    QString content;                     // shown as text when there is no builder
    ContentBuilder contentBuilder;       // builds the content instead
    std::shared_ptr<JsonObject> parame;  // shared by the builder and the action
    std::function<QCoro::Task<CommonMessage>()> action;
};

// The shared confirm-post dialog of the desktop controls: "取消" gives nothing, " 确定" runs
// the action (busy meanwhile), shows a success notice when the envelope says success, and
// gives the envelope; a click outside dismisses it with nothing.
// `host` is the home page the dialog opens over.
using ConfirmPostDialog =
    std::function<QCoro::Task<std::optional<CommonMessage>>(QObject* host, ConfirmPostRequest request)>;

// Confirm-then-post calls of the screens. Each opens its dialog over the home page and
// fails with a StateError, showing nothing, when the home page is not mounted.
class DaoUtils {
public:
    // The desktop controls install their dialog here.
    static void setConfirmPostDialog(ConfirmPostDialog dialog);

    // On confirmation, CommonDao::postByUrl of the path with the parameters (an empty map
    // is made when none is given, so that the builder can fill it).
    static QCoro::Task<std::optional<CommonMessage>> postByUrl(
        QString path, QString message, std::optional<JsonObject> parame = std::nullopt,
        QString title = QStringLiteral("提示"), ConfirmPostRequest::ContentBuilder contentBuilder = {});
    // On confirmation, CommonDao::postByJson of the path and the map.
    static QCoro::Task<std::optional<CommonMessage>> postByConditions(QString path, QString message,
                                                                      JsonObject map);
    // Asks whether a shared node is to become a dedicated one; on confirmation runs the action.
    static QCoro::Task<std::optional<CommonMessage>> postByAction(
        std::function<QCoro::Task<CommonMessage>()> action);
};
