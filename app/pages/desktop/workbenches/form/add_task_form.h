#pragma once

#include "components/common/workbenches/add_task_form_model.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>

class AppClock;
class AsyncCommonDialogButton;
class NodeOperationOpeners;
class BizTagBinder;
class ExternalTaskCycleFields;
struct BizTagBinderServices;
class QLabel;
class QTableWidget;
class QVBoxLayout;
class RoutePageRegistry;

// The dialog "派发工单" ("派发采购工单", "派发委外工单"): dispatches one new task for a node,
// optionally issuing its materials and binding tags, in one request. Completes its workspace
// dialog with true after a successful save.
class AddTaskForm : public QWidget {
    Q_OBJECT
public:
    AddTaskForm(AddTaskFormInputs inputs, AppClock& clock, QWidget* parent = nullptr);
    ~AddTaskForm() override;
    QSize sizeHint() const override;

    AddTaskFormModel& model() const { return *_model; }
    QString title() const;
    QTableWidget* materialTable() const { return _table; }
    BizTagBinder* rowBinder(int row) const;
    AsyncCommonDialogButton* saveButton() const { return _save; }
    QCoro::Task<AddTaskSaveOutcome> save();
    void rebuild();

    // "AddTaskForm": the value is `AddTaskFormInputs`, or the tag dialog's or the machine
    // status board's request.
    static void registerRoute(RoutePageRegistry& screens);
    // The node cards' "派单" and "发起".
    static void registerOpeners(NodeOperationOpeners& openers);

private:
    bool alive() const;
    QWidget* materialCell(int row, int column);
    void refreshQuantities();

    std::unique_ptr<AddTaskFormModel> _model;
    AppClock& _clock;
    std::unique_ptr<BizTagBinderServices> _binderServices;
    QVBoxLayout* _body = nullptr;
    QWidget* _content = nullptr;
    QTableWidget* _table = nullptr;
    QWidget* _switches = nullptr;
    ExternalTaskCycleFields* _cycleFields = nullptr;
    AsyncCommonDialogButton* _save = nullptr;
    bool _rebuildQueued = false;
};
