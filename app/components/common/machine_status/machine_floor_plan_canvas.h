#pragma once

#include "components/common/machine_status/machine_floor_plan_scene.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AppClock;
class FloorPlanPixelCache;
class FloorPlanTextCache;
class QMimeData;
class QPainter;

// Zoom and pan of the floor plan, owned by the screen.
class MachineFloorPlanViewController : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    double scale() const { return _scale; }
    QPointF offset() const { return _offset; }  // widget position of the canvas origin
    void setView(double scale, QPointF offset);

Q_SIGNALS:
    void changed();

private:
    double _scale = 1;
    QPointF _offset;
};

// Paints and hit-tests one machine card; the machine status screens supply it.
class MachineFloorPlanMachineDelegate {
public:
    virtual ~MachineFloorPlanMachineDelegate() = default;
    virtual void paint(QPainter& painter, const MachineVo& machine, const QRectF& rect, int index) const = 0;
    // Whether the card takes a tap at the canvas point (then tap is called).
    virtual bool hitTest(const MachineVo& machine, const QRectF& rect, QPointF point) const {
        return rect.contains(point);
    }
    virtual void tap(const MachineVo& machine, const QRectF& rect, QPointF point) {}
};

// Resolves the texts a lot card shows from the local dictionaries.
struct MachineFloorPlanTextLookup {
    std::function<QString(const QString& itemId)> itemName;
    std::function<QString(const QString& unitId)> unitName;
};

// The zoomable floor plan of one factory area: one painted view over MachineFloorPlanScene.
class MachineFloorPlanCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr double maxScale = 3;

    MachineFloorPlanCanvas(MachineFloorPlanViewController& view, AppClock& clock, QWidget* parent = nullptr);
    ~MachineFloorPlanCanvas() override;

    // Rebuilds the scene; the screen calls it with every new board state.
    void setInputs(MachineFloorPlanInputs inputs);
    void setCallbacks(MachineFloorPlanCallbacks callbacks) { _callbacks = std::move(callbacks); }
    void setMachineDelegate(std::shared_ptr<MachineFloorPlanMachineDelegate> delegate);
    void setTextLookup(MachineFloorPlanTextLookup lookup);
    const MachineFloorPlanTextLookup& textLookup() const { return _texts; }

    const MachineFloorPlanScene& scene() const { return _scene; }
    const MachineFloorPlanInputs& inputs() const { return _inputs; }
    // The smallest zoom the view allows for its current size.
    double minimumScale() const;
    // Off: every frame paints each shelf anew instead of reusing its kept picture.
    void setKeepsPictures(bool on);
    // Fits the whole canvas into the view, centred.
    void fitToView();
    // Paints the canvas (canvas coordinates) without the view transform.
    void paintCanvas(QPainter& painter, const QRectF& exposed) const;
    // Canvas point of a widget point.
    QPointF toCanvas(QPointF widgetPoint) const;
    // Key of the lot card that has the keyboard focus (Tab moves it, Enter or Space taps it).
    std::optional<QString> keyboardFocusedLotKey() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Press;
    void paintItem(QPainter& painter, const FloorPlanItem& item) const;
    // The shelf box and its contents, through the kept picture while nothing on it is live.
    void paintShelf(QPainter& painter, const FloorPlanItem& item) const;
    void paintShelfContent(QPainter& painter, const FloorPlanItem& item,
                           const FloorPlanShelfContent& content) const;
    void paintLotCard(QPainter& painter, const ShelfTagLotSummary& lot, const ShelfTagLotFlowCard& card,
                      const QRectF& rect, const ShelfTagLotCardMetrics& metrics, bool hovered,
                      bool keyboardFocused) const;
    // Cards that take a tap, as (item, lot), in painting order.
    std::vector<std::pair<std::size_t, std::size_t>> focusableLots() const;
    void setKeyboardLot(std::optional<std::pair<std::size_t, std::size_t>> lot);
    void activate(const MachineFloorPlanHit& hit, QPointF canvasPoint, QPoint globalPos);
    void openLotMenu(const ShelfTagLotSummary& lot, QPoint globalPos);
    void endLotDrag(std::optional<QString> dropShelfId);
    // The lot being dragged, by the pointer here or in from another view.
    const MachineStatusShelfTagDragPayload* activeDragPayload() const;
    // The shelf under a point that takes the announced drag, or none.
    std::optional<QString> externalDropTarget(const QMimeData* mime, QPointF widgetPoint) const;
    const ShelfTagLotSummary* lotOf(const MachineFloorPlanHit& hit) const;
    // A dragged task: the machine under a widget point that takes it, or none.
    const MachineVo* taskDropMachine(const QMimeData* mime, QPointF widgetPoint) const;
    bool isTaskDrag(const QMimeData* mime) const;
    void setTaskDropHover(std::optional<QString> machineId);
    void setHoveredMachine(std::optional<QString> machineId, const QRectF& canvasRect);

    MachineFloorPlanViewController& _view;
    AppClock& _clock;
    MachineFloorPlanInputs _inputs;
    MachineFloorPlanCallbacks _callbacks;
    MachineFloorPlanScene _scene;
    FloorPlanShelfContentCache _shelfContents;
    std::unique_ptr<FloorPlanTextCache> _textCache;  // filled while painting
    std::unique_ptr<FloorPlanPixelCache> _shelfPixels;
    std::shared_ptr<MachineFloorPlanMachineDelegate> _machineDelegate;
    MachineFloorPlanTextLookup _texts;
    std::unique_ptr<Press> _press;
    std::optional<MachineStatusShelfTagDragPayload> _dragPayload;
    std::optional<QString> _dragHoverShelf;
    std::optional<QString> _taskDropHover;
    std::optional<QString> _hoveredMachine;
    bool _externalDrag = false;
    QPointF _dragPoint;
    std::optional<std::pair<std::size_t, std::size_t>> _hoveredLot;  // item, lot
    std::optional<std::pair<std::size_t, std::size_t>> _keyboardLot;
    std::optional<QString> _keyboardLotKey;
};
