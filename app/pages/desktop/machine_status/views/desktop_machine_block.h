#pragma once

#include "components/common/machine_status/machine_floor_plan_canvas.h"
#include "model/machine_status/machine_status_board_state.h"
#include "model/machine_status/machine_task_load_vo.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QHash>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FloorPlanPixelCache;
class FloorPlanTextCache;
enum class MachineStatusTaskRisk;
class QPainter;

// What the page hands every machine block at one rebuild.
struct DesktopMachineBlockInputs {
    SharedMap<MachineTaskLoadVo> loadByMachineId;
    std::optional<QString> selectedMachineId;
    bool editing = false;
    // A task drag runs: machines the acceptance test rejects are greyed.
    bool taskDragActive = false;
    std::function<bool(const MachineVo&)> acceptsDraggedTask;
    std::optional<QString> hoveredDropMachineId;  // the block a task payload hovers
    bool shelfTagDragActive = false;
    bool hasKeywords = false;
    QSet<QString> matchedMachineIds;
    QSet<QString> matchedTaskKeys;
    QDateTime now;
    // "machineType" dictionary name of a type id; empty while unknown.
    std::function<QString(const QString&)> machineTypeName;
    // Text and status class of a server dictionary value.
    std::function<std::pair<QString, QString>(const QString& type, const QString& value)> statusEntry;
};

// How one block looks, derived from the inputs; what the painter draws.
struct DesktopMachineBlockLook {
    bool selected = false;
    bool highlighted = false;
    bool dimmed = false;        // 42 % opacity
    bool incompatible = false;  // greyed during a task drag
    bool dropHover = false;     // an acceptable payload hovers it
    QString title;
    QString subtitle;
    static DesktopMachineBlockLook of(const MachineVo& machine, const DesktopMachineBlockInputs& inputs);
};

// The page's machine card on the floor-plan canvas: type, name, health dot, status pills and
// one dot per task coloured by due risk.
class DesktopMachineBlock final : public MachineFloorPlanMachineDelegate {
public:
    explicit DesktopMachineBlock(std::function<void(const QString&)> onTap = {});
    ~DesktopMachineBlock() override;

    // Drops what the blocks derived from the previous inputs (task dots, status pills).
    void setInputs(DesktopMachineBlockInputs inputs);
    const DesktopMachineBlockInputs& inputs() const { return _inputs; }

    void paint(QPainter& painter, const MachineVo& machine, const QRectF& rect, int index) const override;
    void tap(const MachineVo& machine, const QRectF& rect, QPointF point) override;
    // Block pictures rendered so far (a reused one is not counted).
    qint64 pictureRenders() const;
    // Off: every frame paints each block anew.
    void setKeepsPictures(bool on);

private:
    // A machine's task dots for the current inputs: risk and search key per task.
    struct Dots {
        std::vector<std::pair<MachineStatusTaskRisk, QString>> tasks;
    };
    // Everything one block's picture shows: equal faces paint equal pixels.
    struct Face {
        DesktopMachineBlockLook look;
        bool taskDragActive = false;
        QColor health;
        std::vector<std::pair<QString, QString>> pills;  // text, status class
        std::vector<std::pair<MachineStatusTaskRisk, bool>> dots;  // risk, matched by the search
        QByteArray bytes() const;
    };
    const Dots& dotsOf(const QString& machineId) const;
    std::pair<QString, QString> statusEntryOf(const QString& type, const QString& value) const;
    Face faceOf(const MachineVo& machine, const QRectF& rect) const;
    void paintFace(QPainter& painter, const Face& face, const QRectF& rect) const;

    DesktopMachineBlockInputs _inputs;
    std::function<void(const QString&)> _onTap;
    // Kept between frames: a repaint reshapes no text and summarises no task again.
    std::unique_ptr<FloorPlanTextCache> _textCache;
    mutable QHash<QString, Dots> _dots;
    mutable QHash<QString, std::pair<QString, QString>> _statusEntries;
    // Each block's last picture, reused across states while its face is unchanged.
    std::unique_ptr<FloorPlanPixelCache> _pixels;
};
