#pragma once

#include "components/common/workbenches/add_task_form_model.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>

class AppClock;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RoutePageRegistry;

// The mobile page of the task dispatch: the same task, material rows, tags and request as
// the desktop dialog, as section cards. Pops with true after a successful save.
class AddTaskFormMobile : public QWidget {
    Q_OBJECT
public:
    AddTaskFormMobile(AddTaskFormInputs inputs, AppClock& clock, QWidget* parent = nullptr);
    ~AddTaskFormMobile() override;

    AddTaskFormModel& model() const { return *_model; }
    QString title() const;
    QPushButton* saveButton() const { return _submit; }
    QCoro::Task<AddTaskSaveOutcome> submit();
    void rebuild();

    // "AddTaskFormMobile": the value as for "AddTaskForm".
    static void registerRoute(RoutePageRegistry& screens);

private:
    bool shown() const;
    QWidget* buildTaskCard();
    QWidget* buildMaterialCardList();
    QWidget* buildMaterialItem(int row);

    std::unique_ptr<AddTaskFormModel> _model;
    AppClock& _clock;
    QVBoxLayout* _body = nullptr;
    QWidget* _content = nullptr;
    QPushButton* _submit = nullptr;
    bool _rebuildQueued = false;
    bool _closed = false;
};
