#include "dao/dispatch/task_process_groups.h"

#include "dao/common_dao.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "utils/debug_print.h"
#include "utils/errors.h"

#include <QUrl>

QCoro::Task<QList<qint64>> loadTaskProcessGroups(TaskVo task, const StockVo* stock) {
    const StockVo* node = stock ? stock : task.stockNode.get();
    const std::optional<QString> nodeType = node && node->type ? node->type : task.nodeType;
    if (!task.groupNo || (nodeType != QStringLiteral("Production") && nodeType != QStringLiteral("Assemble")))
        co_return {};
    std::optional<std::vector<std::shared_ptr<BaseProcessVo>>> processes;
    if (node)
        processes = node->nodeProcessList;
    const std::optional<QString> nodeId = node && node->id ? node->id : task.nodeId;
    if (!processes && nodeId) {
        try {
            // The id is encoded: it must not add parameters of its own to the query.
            const QString path = QStringLiteral("biz/stock/r/load.ajax?nodeId=") +
                                 QString::fromLatin1(QUrl::toPercentEncoding(*nodeId));
            const std::optional<JsonObject> body = co_await CommonDao::load(path);
            if (body) {
                const StockVo loaded = StockVo::fromJson(JsonValue(*body));
                if (loaded.id == nodeId && loaded.type == nodeType)
                    processes = loaded.nodeProcessList;
            }
        } catch (...) {
            // A form without group choice is the fallback; the cause goes to the log.
            debugPrint(QStringLiteral("Process groups not read: ") + describeError(std::current_exception()));
            co_return {};
        }
    }
    QList<qint64> groups;
    for (const auto& process : processes.value_or(std::vector<std::shared_ptr<BaseProcessVo>>())) {
        if (process && process->groupNo && !groups.contains(*process->groupNo))
            groups.append(*process->groupNo);
    }
    co_return groups;
}
