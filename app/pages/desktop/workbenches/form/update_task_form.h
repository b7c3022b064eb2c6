#pragma once

#include "model/biz/task_process_vo.h"
#include "utils/iso_date_time.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class AsyncCommonDialogButton;
class ExternalTaskCycleFields;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RoutePageRegistry;
class StockVo;
class TaskVo;

// A labelled cell of a task form row (caption `captionWidth` wide, the red mark when required);
// `error` under the field when set.
QWidget* taskFormCell(const QString& label, QWidget* field, QWidget* parent, bool required = false,
                     const QString& error = {}, int captionWidth = 120);
// A date picker with hour and minute writing into `field`.
QWidget* taskFormDateTimePicker(const QString& name, std::optional<IsoDateTime>* field, QWidget* parent);

// The copy the update form edits: exactly the editable and identifying fields of the loaded
// task, without change marks; everything else stays empty and goes out as null.
TaskVo updateTaskWorkingCopy(const TaskVo& loaded);

// The dialog "修改工单": reads a task fresh, edits a working copy of it and saves the copy as
// a whole. A save that does not complete keeps every input and offers to re-read the stored
// task beside it; the dialog completes with true after a successful save.
class UpdateTaskForm : public QWidget {
    Q_OBJECT
public:
    UpdateTaskForm(std::optional<TaskVo> task, std::optional<QString> taskId, QWidget* parent = nullptr);
    ~UpdateTaskForm() override;

    enum class Phase { loading, failed, editing };
    Phase phase() const { return _phase; }
    QString loadError() const { return _loadError; }
    TaskVo& workingCopy() const { return *_draft; }
    QString timingNotice() const { return _notice; }
    bool saving() const { return _saving; }
    AsyncCommonDialogButton* saveButton() const { return _save; }
    // The external cycle block of a purchase or outsourcing task.
    ExternalTaskCycleFields* cycleFields() const;
    // The field messages of the last validation ("此字段为必填项").
    QStringList fieldErrors() const { return _fieldErrors; }
    QCoro::Task<> save();
    QCoro::Task<> refreshSavedTiming();
    void rebuild();

    // The screen "UpdateTaskForm": the task as `taskScreenInputOf` reads it (a map with
    // "task" and/or "taskId", the board's request, or the argument "taskId").
    static void registerRoute(RoutePageRegistry& screens);

private:
    QCoro::Task<> load();
    bool dialogAlive() const;
    bool validate();
    QString nodeType() const;
    void buildTiming(QVBoxLayout* rows, QWidget* parent);

    std::unique_ptr<TaskVo> _given;
    QString _taskId;
    std::unique_ptr<TaskVo> _draft;
    std::shared_ptr<StockVo> _node;
    std::optional<IsoDateTime> _planTimeAtLoad;
    QList<qint64> _groups;
    std::vector<TaskProcessVo> _schedules;
    Phase _phase = Phase::loading;
    QString _loadError;
    bool _saving = false;
    QString _notice;
    std::unique_ptr<TaskVo> _reread;
    bool _purchasePriceW = false;
    bool _outsourcePriceW = false;
    QStringList _fieldErrors;
    QPointer<ExternalTaskCycleFields> _cycleFields;
    QVBoxLayout* _body = nullptr;
    QWidget* _content = nullptr;
    AsyncCommonDialogButton* _save = nullptr;
};
