#include "services/dispatch/dispatch_warning_controller.h"

#include "dao/dispatch/dispatch_resource_warning_dao.h"
#include "model/biz/task_process_vo.h"
#include "model/biz/task_vo.h"
#include "utils/debug_print.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include <QPointer>
#include <exception>

DispatchWarningController::DispatchWarningController(ActiveCheck isActive, DispatchResourceWarningDao& dao,
                                                     Identity identity, QObject* parent)
    : QObject(parent), _isActive(std::move(isActive)), _dao(dao), _identity(std::move(identity)) {}

QString DispatchWarningController::observation(const TaskVo& task) {
    JsonObject o;
    o.appendUnique(QStringLiteral("id"), task.id ? JsonValue(*task.id) : JsonValue());
    o.appendUnique(QStringLiteral("sts"), task.sts ? JsonValue(*task.sts) : JsonValue());
    o.appendUnique(QStringLiteral("start"),
                   task.plannedStartTime ? JsonValue(task.plannedStartTime->toString()) : JsonValue());
    o.appendUnique(QStringLiteral("end"), task.planTime ? JsonValue(task.planTime->toString()) : JsonValue());
    o.appendUnique(QStringLiteral("group"), task.groupNo ? JsonValue(*task.groupNo) : JsonValue());
    JsonValue processes;
    if (task.processList) {
        JsonArray list;
        for (const TaskProcessVo& process : *task.processList)
            list.append(process.toJson());
        processes = JsonValue(std::move(list));
    }
    o.appendUnique(QStringLiteral("processes"), std::move(processes));
    return JsonWriter::write(JsonValue(std::move(o)));
}

bool DispatchWarningController::current(int generation, const QVariant& identity) const {
    return !_disposed && _isActive && _isActive() && _generation == generation && _identity &&
           _identity() == identity;
}

void DispatchWarningController::notify() {
    if (!_disposed)
        Q_EMIT changed();
}

void DispatchWarningController::invalidate(bool forget) {
    ++_generation;
    if (_requestToken)
        _requestToken->cancel(QStringLiteral("Saved observation invalidated"));
    _warnings.clear();
    if (forget) {
        _observations.clear();
        _observedOrder.clear();
    }
    notify();
}

QCoro::Task<> DispatchWarningController::read(QList<TaskVo> tasks) {
    if (_disposed)
        co_return;
    invalidate();

    QStringList order;
    QHash<QString, QString> observations;
    for (const TaskVo& task : tasks) {
        if (!task.id || task.id->trimmed().isEmpty())
            continue;
        if (!observations.contains(*task.id))
            order.append(*task.id);
        observations.insert(*task.id, observation(task));
    }
    _observedOrder = order;
    _observations = observations;
    if (order.isEmpty() || !_isActive || !_isActive())
        co_return;

    const int generation = _generation;
    const QVariant identity = _identity ? _identity() : QVariant();
    HttpCancelToken token;
    _requestToken = token;
    notify();

    QPointer<DispatchWarningController> self(this);
    QHash<QString, DispatchTaskResourceWarningVo> results;
    try {
        for (qsizetype start = 0; start < order.size(); start += sliceSize) {
            const QStringList slice = order.mid(start, sliceSize);
            DispatchResourceWarningResultVo answer = co_await _dao.warnings(slice, token);
            if (!self || !current(generation, identity))
                co_return;
            for (const DispatchTaskResourceWarningVo& task :
                 answer.tasks.value_or(std::vector<DispatchTaskResourceWarningVo>()))
                results.insert(task.taskId.value_or(QString()), task);
        }
    } catch (...) {
        // Failures of an overtaken read are dropped; a current one shows no warnings.
        debugPrint(QStringLiteral("Resource warnings not read: ") + describeError(std::current_exception()));
        if (self && current(generation, identity))
            notify();
        co_return;
    }
    if (!current(generation, identity))
        co_return;
    _warnings = std::move(results);
    notify();
}

std::optional<DispatchTaskResourceWarningVo> DispatchWarningController::result(const TaskVo& task) const {
    if (!task.id)
        return std::nullopt;
    const auto observed = _observations.constFind(*task.id);
    if (observed == _observations.constEnd() || *observed != observation(task))
        return std::nullopt;
    const auto warning = _warnings.constFind(*task.id);
    if (warning == _warnings.constEnd())
        return std::nullopt;
    return *warning;
}

void DispatchWarningController::dispose() {
    if (_disposed)
        return;
    _disposed = true;
    ++_generation;
    if (_requestToken)
        _requestToken->cancel(QStringLiteral("Page closed"));
}
