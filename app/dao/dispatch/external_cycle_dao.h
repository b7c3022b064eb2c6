#pragma once

#include "model/external/external_cycle_vo.h"
#include "model/sys/common_message.h"
#include "model/sys/common_page.h"
#include "utils/iso_date_time.h"

#include <QCoroTask>
#include <optional>
#include <vector>

class TaskVo;

// One node of a cycle-context read; a trader only when one is chosen.
struct ExternalCycleNodeRequest {
    QString nodeId;
    std::optional<QString> traderType;
    std::optional<QString> traderId;
};

// The common external cycles under "basic/external_cycle/". Any reply that is not status
// 200 with an object whose `success` is not false fails with StateError "请求未完成，请刷新后核对".
class ExternalCycleDao {
public:
    static QCoro::Task<std::vector<ExternalCycleContextVo>> context(
        std::vector<ExternalCycleNodeRequest> nodes);
    // Ordered by id, newest first.
    static QCoro::Task<CommonPage> list(QString nodeId, qint64 begin, qint64 pageSize = 20);
    // An existing cycle (id given) sends id, expectedRevision and durationSeconds; a new one
    // nodeId, traderType, traderId and durationSeconds.
    static QCoro::Task<ExternalCycleVo> save(std::optional<QString> durationSeconds, std::optional<qint64> expectedRevision,
                                             std::optional<QString> id, QString nodeId, QString traderId,
                                             QString traderType);
    static JsonObject saveBody(const std::optional<QString>& durationSeconds, std::optional<qint64> expectedRevision,
                               const std::optional<QString>& id, const QString& nodeId,
                               const QString& traderId, const QString& traderType);
    // Completes only when the server answers `deleted` true; else StateError
    // "移除结果未知，请刷新核对" (the cycle may or may not be removed).
    static QCoro::Task<> remove(ExternalCycleVo cycle);

private:
    static QCoro::Task<JsonObject> post(QString path, JsonValue body);
};

// Work tasks of purchase and outsourcing nodes.
class ExternalTaskDao {
public:
    static QCoro::Task<std::optional<TaskVo>> load(QString taskId);
    // `result.task` of a successful save envelope.
    static std::optional<TaskVo> savedTask(const CommonMessage& reply);
    // What a save did to the common cycle and the expected return, appended to its message.
    static QString timingFeedback(const TaskVo* task, const std::optional<IsoDateTime>& earlierExpectation);
};
