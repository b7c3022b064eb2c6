#pragma once

#include "model/dispatch/task_schedule_change_log_vo.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LocalBLoC;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TaskVo;

// Reads the log of a task id; the app's reader by default.
using TaskScheduleChangeLogLoader =
    std::function<QCoro::Task<std::vector<TaskScheduleChangeLogVo>>(std::optional<QString> taskId)>;

// The assignment log ("指派日志") of one task in a dialog: loaded once when it opens, shown
// as a table of process, kind, old and new resources, operator and time.
class TaskScheduleChangeLogDialog : public QWidget {
    Q_OBJECT
public:
    // `tooling`: the tooling dictionary the chips read directly; none names every id "历史工装".
    explicit TaskScheduleChangeLogDialog(const TaskVo& task, TaskScheduleChangeLogLoader loader = {},
                                         std::function<LocalBLoC*()> tooling = {}, QWidget* parent = nullptr);
    ~TaskScheduleChangeLogDialog() override;

    enum class Phase { loading, failed, empty, loaded };
    Phase phase() const { return _phase; }
    // The centred message of the failed and empty phases.
    QString message() const;
    int rowCount() const { return _built; }
    // Rows built so far (they are built as they scroll into view).
    QWidget* table() const { return _table; }

private:
    QCoro::Task<> load(TaskScheduleChangeLogLoader loader, std::optional<QString> taskId);
    void showEntries();
    void buildMore();

    std::unique_ptr<TaskVo> _task;
    std::function<LocalBLoC*()> _tooling;
    std::vector<TaskScheduleChangeLogVo> _entries;
    Phase _phase = Phase::loading;
    QVBoxLayout* _body = nullptr;
    QWidget* _state = nullptr;
    QLabel* _message = nullptr;
    QWidget* _table = nullptr;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _rows = nullptr;
    int _built = 0;
};
