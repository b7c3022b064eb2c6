#pragma once

#include "components/common/machine_status/machine_status_task_summary.h"

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QDrag;
class QMimeData;

enum class DesktopMachineTaskStripMode { unassigned, reassigning };

// One card of a task strip: a task of the board, or a queued reassignment with its source.
struct DesktopMachineTaskStripEntry {
    TaskVo task;
    std::optional<QString> sourceMachineId;
    std::optional<QString> sourceMachineName;
    bool temporary = false;
    std::optional<MachineStatusAssignableProcess> process;  // the process already chosen
};

struct DesktopMachineTaskStripResolvedEntry {
    DesktopMachineTaskStripEntry entry;
    MachineStatusAssignableProcess process;
};

// What a task strip shows and how its cards drag.
class DesktopMachineTaskStripRules {
public:
    // The MIME type of a dragged task.
    static QString mimeType();
    // The entries (one per task when none are given) whose process resolves, in their order.
    static std::vector<DesktopMachineTaskStripResolvedEntry> resolve(
        DesktopMachineTaskStripMode mode, const std::vector<TaskVo>& tasks,
        const std::optional<std::vector<DesktopMachineTaskStripEntry>>& entries);
    // The entry's own process, else (outside the unassigned strip) its process on its source
    // machine, else the process of an unassigned task.
    static std::optional<MachineStatusAssignableProcess> processOf(DesktopMachineTaskStripMode mode,
                                                                   const DesktopMachineTaskStripEntry& entry);
    // None for a card that cannot be dragged: a task without id, or outside the unassigned
    // strip an entry without source machine.
    static std::optional<MachineStatusTaskDragPayload> payloadOf(
        DesktopMachineTaskStripMode mode, const DesktopMachineTaskStripResolvedEntry& resolved);
    static QByteArray encode(const MachineStatusTaskDragPayload& payload);
    static std::optional<MachineStatusTaskDragPayload> decode(const QMimeData* mime);
    // Node name text (unless "-") and the node's part name, joined by one space.
    static QString cardTitle(const MachineStatusTaskSummary& summary);
    static QColor riskColor(MachineStatusTaskRisk risk);
    // Grey for "未指定", else the risk colour.
    static QColor remainingColor(const MachineStatusTaskSummary& summary);
    static QString timeLine(const MachineStatusTaskSummary& summary);
    // "<process> · 已指派 a/r".
    static QString processLine(const MachineStatusAssignableProcess& process);
    // "<process> · 原设备 <name or ->".
    static QString sourceMachineLine(const MachineStatusAssignableProcess& process,
                                     const std::optional<QString>& machineName);
};

// A small rounded label with the node type's name in its colours.
QWidget* machineStatusNodeHeader(const std::optional<QString>& nodeType, double scale, QWidget* parent);

// What a strip card reaches outside itself.
struct DesktopMachineTaskStripContext {
    std::function<QCoro::Task<>()> afterChange;
    std::function<bool(const QString& right)> hasResource;
    std::function<QString(const QString& itemId)> itemName;
    QDateTime now;
};

// One task card, 226 by 96.
class DesktopMachineTaskCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 226;
    static constexpr int cardHeight = 96;
    DesktopMachineTaskCard(const DesktopMachineTaskStripResolvedEntry& resolved,
                           const DesktopMachineTaskStripContext& context, bool lifted = false,
                           QWidget* parent = nullptr);

    const DesktopMachineTaskStripResolvedEntry& resolved() const { return _resolved; }
    const MachineStatusTaskSummary& summary() const { return _summary; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DesktopMachineTaskStripResolvedEntry _resolved;
    MachineStatusTaskSummary _summary;
    bool _lifted;
};

// A horizontal strip of task cards ("待派工单", "待改派"); a card dragged onto a machine block
// carries its task. A pure view over the tasks it is given.
class DesktopMachineTaskStrip : public QWidget {
    Q_OBJECT

public:
    using DragCallback = std::function<void(const std::optional<MachineStatusTaskDragPayload>&)>;
    using DragRunner = std::function<void(QDrag&)>;

    DesktopMachineTaskStrip(QString title, QString emptyText, DesktopMachineTaskStripMode mode,
                            std::vector<TaskVo> tasks,
                            std::optional<std::vector<DesktopMachineTaskStripEntry>> entries,
                            DesktopMachineTaskStripContext context, DragCallback onDrag,
                            std::function<void()> onClear, QWidget* parent = nullptr);

    void setDragRunner(DragRunner runner) { _runDrag = std::move(runner); }
    QList<DesktopMachineTaskCard*> cards() const { return _cards; }
    // Drags a card from the point where it was grabbed: the callback hears the payload at
    // the start and none at the end, dropped or not. Nothing for a card that cannot drag.
    void startDrag(DesktopMachineTaskCard* card, QPoint hotSpot);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DesktopMachineTaskStripMode _mode;
    DesktopMachineTaskStripContext _context;
    QList<DesktopMachineTaskCard*> _cards;
    DragCallback _onDrag;
    DragRunner _runDrag;
    QPoint _pressPoint;
    DesktopMachineTaskCard* _pressed = nullptr;
};
