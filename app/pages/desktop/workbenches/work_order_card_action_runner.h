#pragma once

#include <QCoroTask>
#include <QPushButton>
#include <QString>
#include <functional>
#include <memory>

class TaskVo;

using WorkOrderCardAfterChange = std::function<QCoro::Task<>()>;

// Runs one action of a work order card by its label ("报工" for the report/receive button):
// the task forms, force close and its undo, the logs and record lists. `afterChange` follows a
// successful write. The dialogs are bound to the card's workspace.
QCoro::Task<> runWorkOrderCardAction(QWidget* card, TaskVo task, QString entry, WorkOrderCardAfterChange afterChange);

// The report/receive button of a work order card: "入库" for a purchase or outsourcing node,
// else "报工". One load at a time; disabled with a busy mark while loading.
class ActionLoadingButton : public QPushButton {
    Q_OBJECT
public:
    using Run = std::function<QCoro::Task<>()>;

    ActionLoadingButton(const TaskVo& task, Run run, QWidget* parent = nullptr);
    ~ActionLoadingButton() override;

    bool loading() const { return _loading; }
    static QString labelOf(const TaskVo& task);

private:
    QCoro::Task<> press();
    void setLoading(bool loading);

    std::unique_ptr<TaskVo> _task;
    Run _run;
    QString _label;
    bool _loading = false;
};
