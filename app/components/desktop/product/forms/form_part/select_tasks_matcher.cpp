#include "components/desktop/product/forms/form_part/select_tasks_matcher.h"

#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"

namespace {

bool selectTasksHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

}  // namespace

std::optional<SelectTasksMatcher::Announcement> SelectTasksMatcher::match(
    const std::optional<QString>& curTaskId, bool announce) {
    _selected.reset();
    if (selectTasksHasText(curTaskId)) {
        for (const std::shared_ptr<TaskVo>& task : _tasks) {
            if (task && task->id == curTaskId) {
                _selected = task;
                break;
            }
        }
    }
    if (!announce)
        return std::nullopt;
    if (_selected) {
        if (_selected->id == _lastAnnounced)
            return std::nullopt;
        _lastAnnounced = _selected->id;
        return Announcement{_selected};
    }
    if (!selectTasksHasText(curTaskId) || (_lastAnnounced && _lastAnnounced->isEmpty()))
        return std::nullopt;
    _lastAnnounced = QString();
    return Announcement{nullptr};
}

std::optional<SelectTasksMatcher::Announcement> SelectTasksMatcher::loaded(
    TaskList tasks, const std::optional<QString>& curTaskId) {
    _tasks = std::move(tasks);
    return match(curTaskId, true);
}

std::optional<SelectTasksMatcher::Announcement> SelectTasksMatcher::heldTaskChanged(
    const std::optional<QString>& curTaskId) {
    return match(curTaskId, true);
}

void SelectTasksMatcher::reset() {
    _tasks.clear();
    _selected.reset();
    _lastAnnounced.reset();
}

void SelectTasksMatcher::rematchSilently(const std::optional<QString>& curTaskId) {
    const std::optional<QString> selectedId = _selected ? _selected->id : std::nullopt;
    if (curTaskId != selectedId)
        match(curTaskId, false);
}

bool SelectTasksMatcher::stillMatches(const Announcement& announcement) const {
    if (announcement.task)
        return _selected && _selected->id == announcement.task->id;
    return !_selected;
}

QString SelectTasksMatcher::placeholder() const {
    if (_tasks.empty())
        return QStringLiteral("当前暂无工单");
    return QStringLiteral("请选择工单（共%1项）").arg(_tasks.size());
}

bool shouldOfferBatchLink(const std::optional<QString>& batchTargetNodeId,
                          const std::optional<QString>& formNodeId, const StockVo& returnedStock) {
    if (!batchTargetNodeId || batchTargetNodeId == formNodeId)
        return false;
    return returnedStock.childRelationList && returnedStock.childRelationList->size() == 1;
}

QString submitWithoutTaskText(int taskCount) {
    return QStringLiteral("当前有 %1 个可选派工单。\n继续保存将不会更新派工单进度。").arg(taskCount);
}
