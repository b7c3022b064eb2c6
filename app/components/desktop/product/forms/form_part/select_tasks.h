#pragma once

#include "components/desktop/product/forms/form_part/select_tasks_matcher.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class NodeTasksDao;
class QFrame;
class QListWidget;
class QPushButton;
class QLabel;

struct SelectTasksConfig {
    QString nodeId;
    bool repairTask = false;
    std::optional<QString> curTaskId;
    std::function<void(const std::shared_ptr<TaskVo>&)> onChanged;
    std::function<void(int)> onLoaded;
    // Shared by the pickers of one screen; none: the picker keeps its own.
    std::shared_ptr<NodeTasksDao> dao;
};

// The task picker of a flow form: the node's tasks in a drop-down of task lines, the form's
// held task pre-selected and announced after the frame, the count reported after each load.
class SelectTasks : public QWidget {
    Q_OBJECT
public:
    SelectTasks(SelectTasksConfig config, AppClock& clock, QWidget* parent = nullptr);
    ~SelectTasks() override;

    // The form's new inputs: a new held id re-matches, a new node reloads.
    void setConfig(SelectTasksConfig config);

    const SelectTasksMatcher& matcher() const { return _matcher; }
    // The user's choice of the list entry.
    void pick(int index);
    // The text the closed picker shows (the placeholder without a selection).
    QString shownText() const;
    QPushButton* button() const { return _button; }
    QListWidget* list() const { return _list; }
    void openList();
    bool loading() const { return _loading; }

private:
    QCoro::Task<> load();
    void announceLater(SelectTasksMatcher::Announcement announcement);
    void refresh();

    SelectTasksConfig _config;
    AppClock& _clock;
    SelectTasksMatcher _matcher;
    std::shared_ptr<NodeTasksDao> _ownDao;
    quint64 _generation = 0;
    bool _loading = false;
    QPushButton* _button = nullptr;
    QWidget* _shown = nullptr;
    QFrame* _popup = nullptr;
    QListWidget* _list = nullptr;
};

// The question before saving without a task: "返回选择" gives false, "继续保存" true.
class TaskSubmitConfirmContent : public QWidget {
    Q_OBJECT
public:
    TaskSubmitConfirmContent(int taskCount, QWidget* parent = nullptr);
    QPushButton* backButton() const { return _back; }
    QPushButton* continueButton() const { return _continue; }
    QLabel* textLabel() const { return _text; }

Q_SIGNALS:
    void chosen(bool saveAnyway);

private:
    QPushButton* _back;
    QPushButton* _continue;
    QLabel* _text;
};

// Asks before a form saves without a task although the node offers `taskCount`; true only
// when the user chooses to save anyway.
QCoro::Task<bool> confirmDesktopSubmitWithoutTask(QWidget* context, int taskCount);
