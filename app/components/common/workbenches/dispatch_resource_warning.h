#pragma once

#include "model/dispatch/dispatch_resource_warning_vo.h"

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

class DispatchWarningController;
class QLabel;
class TaskVo;

// One line of a task's assignment summary: "EMPLOYEE" or "MACHINE", its label and status.
struct DispatchAssignmentLine {
    QString kind;
    QString label;
    std::optional<QString> status;
    std::optional<QString> certainty;
};

// One line of the details view "员工与设备".
struct DispatchWarningDetailLine {
    QString text;
    bool head = false;
};

namespace dispatch_warning {

// "confirmed" 0, "possible" 1, anything else 2.
int rank(const std::optional<QString>& certainty);
// The short status a summary line takes from its first issue.
QString issueStatus(const DispatchResourceIssueVo& issue);
// Nothing to show: no processes, and no warning or one without resources and task issues.
bool hidden(const TaskVo& task, const std::optional<DispatchTaskResourceWarningVo>& warning);
DispatchAssignmentLine line(const TaskVo& task, const std::optional<DispatchTaskResourceWarningVo>& warning,
                            const QString& kind);
// The summary's widest allowed width: 144 / 96 on the desktop, 256 / 176 in the mobile layout.
int maxWidth(bool anyStatus, bool mobile);
std::vector<DispatchWarningDetailLine> details(const std::optional<DispatchTaskResourceWarningVo>& warning);
// "设备 " / "员工 " + label, and "，" + status when there is one.
QString accessibleText(const DispatchAssignmentLine& line);

}  // namespace dispatch_warning

// The text of one issue, " · 可能影响" added when it is only possible.
QString dispatchIssueText(const DispatchResourceIssueVo& issue);

// A task's compact assignment summary on its card: one line for the employee side, one for
// the machine side, each with a short status; a click opens "员工与设备". It follows the
// controller of the nearest DispatchWarningScope; without one it shows no result.
class DispatchResourceWarning : public QPushButton {
    Q_OBJECT
public:
    DispatchResourceWarning(const TaskVo& task, bool mobile = false, QWidget* parent = nullptr);
    ~DispatchResourceWarning() override;

    const std::vector<DispatchAssignmentLine>& lines() const { return _lines; }
    std::optional<DispatchTaskResourceWarningVo> warning() const;
    // Opens the details view in the workspace; a refusal is ignored.
    void openDetails();
    // The details view's content, following the controller.
    QWidget* buildDetails(QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void bindController();
    void rebuild();

    std::unique_ptr<TaskVo> _task;
    bool _mobile;
    QPointer<DispatchWarningController> _controller;
    bool _bound = false;
    std::vector<DispatchAssignmentLine> _lines;
};
