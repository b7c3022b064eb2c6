#pragma once

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class RoutePageRegistry;
class TaskVo;
struct ScheduleReleaseStageVo;
struct TaskSetupExecutionVo;

// What the form reads besides the server; app() takes the app's dictionaries and clock.
struct TaskSetupExecutionPorts {
    // The name of a record of a local dictionary, or none.
    std::function<std::optional<QString>(const QString& ns, const QString& id)> localName;
    AppClock* clock = nullptr;

    static TaskSetupExecutionPorts app();
};

// "准备与保留": the setup facts of one task (preparations completed, kept tooling released),
// registered, corrected or revoked as versioned records; bound to a release stage when opened
// from one. It never touches processing, output or wages.
class TaskSetupExecutionForm : public QWidget {
    Q_OBJECT
public:
    TaskSetupExecutionForm(const TaskVo& task, std::optional<ScheduleReleaseStageVo> stage, bool mobile,
                           bool writable, TaskSetupExecutionPorts ports = TaskSetupExecutionPorts::app(),
                           QWidget* parent = nullptr);
    ~TaskSetupExecutionForm() override;

    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    const std::optional<QString>& message() const { return _message; }
    const TaskSetupExecutionVo* pending() const { return _pending.get(); }
    bool historyShown() const { return _history; }

    QCoro::Task<> read();
    QCoro::Task<> save();

    // "TaskSetupExecutionForm" by name: "task" (JSON text), "stage" (JSON text), "mobile", "writable".
    static void registerRoute(RoutePageRegistry& screens);

private:
    void rebuild();
    void startEdit(TaskSetupExecutionVo pending);
    QWidget* buildFact(const TaskSetupExecutionVo& fact, bool current, QWidget* parent);
    QWidget* buildEdit(QWidget* parent);
    QString name(const char* ns, const std::optional<QString>& id, const QString& unknown) const;
    QString toolingNames(const std::optional<QStringList>& ids) const;

    QString _taskId;
    std::unique_ptr<ScheduleReleaseStageVo> _stage;
    bool _mobile;
    bool _writable;
    TaskSetupExecutionPorts _ports;
    std::unique_ptr<TaskVo> _task;
    std::vector<TaskSetupExecutionVo> _current;
    std::vector<TaskSetupExecutionVo> _historyRows;
    std::unique_ptr<TaskSetupExecutionVo> _pending;
    QString _completedText;
    QString _memoText;
    bool _loading = true;
    bool _saving = false;
    bool _history = false;
    bool _saved = false;
    std::optional<QString> _message;
    QVBoxLayout* _body = nullptr;
    QWidget* _content = nullptr;
};
