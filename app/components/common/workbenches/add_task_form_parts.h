#pragma once

#include <QString>
#include <functional>

class AddTaskFormModel;
class QBoxLayout;
class QWidget;
struct InputUnitNumberConfig;

// The inputs the task dispatch dialog and its mobile page build alike over one form model.

// "目标数": the node's unit chain, the remaining hint as placeholder; a change goes to the model.
InputUnitNumberConfig addTaskNumberConfig(AddTaskFormModel& model);
// A material row's "领料数", read-only while automatic issue is off.
InputUnitNumberConfig addTaskRowQuantityConfig(AddTaskFormModel& model, int row);
// The process group drop-down when the node has two or more groups; else none.
std::function<QWidget*(QWidget*)> addTaskGroupControl(AddTaskFormModel& model, const QString& objectName);
// The task's tooling selection with the requirement of its group (where `taskToolingVisibleFor`
// holds; the caller checks).
QWidget* addTaskToolingSelection(AddTaskFormModel& model, bool mobile, const QString& objectName, QWidget* parent);

// The names of the material switches.
struct AddTaskSwitchTexts {
    QString issueOn;
    QString issueOff;
    QString tagBind;
    QString issueName;
    QString tagBindName;
};
// The switch of automatic issue and, only while it is off, the switch of task tag binding,
// added to `line` inside `parent`.
void addTaskMaterialSwitches(AddTaskFormModel& model, const AddTaskSwitchTexts& texts, QBoxLayout* line,
                             QWidget* parent);
