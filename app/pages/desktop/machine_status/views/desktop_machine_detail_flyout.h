#pragma once

#include "components/common/machine_status/machine_status_task_summary.h"
#include "model/basic/local/machine_vo.h"
#include "model/machine_status/machine_task_load_vo.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Texts of the machine detail.
class DesktopMachineDetailRules {
public:
    // The machine's name, else its id, else "未编码设备".
    static QString title(const MachineVo& machine);
    // "N 个当前工单", and the overdue and soon-due counts when above 0, each with its colour.
    static std::vector<std::pair<QString, QColor>> summaryPills(const MachineStatusTaskStats& stats);
    // Node name (unless "-"), the node's part name and the process name shown, trimmed, each
    // once, joined with " · "; "-" without parts.
    static QString rowTitle(const MachineStatusTaskSummary& summary,
                            const std::optional<MachineStatusAssignableProcess>& process);
};

// What the detail reads besides the machine and its load.
struct DesktopMachineDetailContext {
    QSet<QString> matchedTaskKeys;
    QSet<QString> pendingProcessKeys;
    std::function<void(const MachineStatusAssignableProcess&)> reassign;
    std::function<QCoro::Task<>()> changed;
    // The machine block's widget: the task actions' dialogs open there, so they work after the
    // hover card closed.
    QPointer<QWidget> boardContext;
    // Closes the card before a task action opens its dialog.
    std::function<void()> dismiss;
    std::function<bool(const QString& right)> hasResource;
    std::function<QString(const QString& typeId)> machineTypeName;
    std::function<std::pair<QString, QString>(const QString& type, const QString& value)> statusEntry;
    std::function<QString(const QString& itemId)> itemName;
    QDateTime now;
};

// The hover card of a machine block: identity, status, task counts by due risk and the current
// tasks, each with its reassign button and its task actions. A pure view.
class DesktopMachineDetailFlyout : public QWidget {
    Q_OBJECT

public:
    DesktopMachineDetailFlyout(const MachineVo& machine, const MachineTaskLoadVo& load,
                               DesktopMachineDetailContext context, QWidget* parent = nullptr);

    const std::vector<MachineStatusTaskSummary>& summaries() const { return _summaries; }

private:
    QWidget* taskRow(const MachineStatusTaskSummary& summary, const QString& machineId, QWidget* parent);

    DesktopMachineDetailContext _context;
    std::vector<MachineStatusTaskSummary> _summaries;
};
