#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class StockVo;
class TaskVo;

// The selection rules of a form's task picker: which loaded task the form's held task id
// selects, and when that is announced to the form. A found task is announced once per id; a
// held id the node no longer lists is announced as a lapse once.
class SelectTasksMatcher {
public:
    using TaskList = std::vector<std::shared_ptr<TaskVo>>;
    // What to tell the form after the frame: a task, or none for a lapse.
    struct Announcement {
        std::shared_ptr<TaskVo> task;
    };

    // A new list from the server; answers the announcement to defer, if any.
    std::optional<Announcement> loaded(TaskList tasks, const std::optional<QString>& curTaskId);
    // The held id changed: re-match on the loaded list.
    std::optional<Announcement> heldTaskChanged(const std::optional<QString>& curTaskId);
    // The node changed: start over.
    void reset();
    // Matches without announcing (the surroundings changed).
    void rematchSilently(const std::optional<QString>& curTaskId);
    // The user picked a task: it is the selection at once.
    void pick(std::shared_ptr<TaskVo> task) { _selected = std::move(task); }
    // Whether a deferred announcement still fits the selection when the frame is done.
    bool stillMatches(const Announcement& announcement) const;

    const TaskList& tasks() const { return _tasks; }
    const std::shared_ptr<TaskVo>& selected() const { return _selected; }
    // "请选择工单（共N项）" or "当前暂无工单".
    QString placeholder() const;

private:
    std::optional<Announcement> match(const std::optional<QString>& curTaskId, bool announce);

    TaskList _tasks;
    std::shared_ptr<TaskVo> _selected;
    std::optional<QString> _lastAnnounced;  // empty text: a lapse was announced
};

// Whether a saved report's batch heads for another node that the server's stock record links to
// exactly once, so that the batch-link follow-up offers a task there.
bool shouldOfferBatchLink(const std::optional<QString>& batchTargetNodeId,
                          const std::optional<QString>& formNodeId, const StockVo& returnedStock);

// "当前有 N 个可选派工单。\n继续保存将不会更新派工单进度。"
QString submitWithoutTaskText(int taskCount);
