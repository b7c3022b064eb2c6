#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TaskVo;

// The actions a work order card offers for its task, by status and the user's rights.
struct WorkOrderCardActions {
    QStringList buttons;           // left to right, named by their text
    bool submitDisabled = false;   // "提交" of an open task never moves it on
    bool reportButton = false;     // the report/receive button after the buttons
    QStringList menu;              // the "more" menu; empty: no menu button

    // `hasRight` answers the user's right checks.
    static WorkOrderCardActions of(const TaskVo& task, const std::function<bool(const QString&)>& hasRight);
    // The entries every known status past "U" ends its menu with.
    static QStringList commonEntries(const TaskVo& task);
};
