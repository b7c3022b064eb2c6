#pragma once

#include "components/common/machine_status/machine_status_task_summary.h"
#include "components/common/machine_status/shelf_tag_lot_card.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QDrag;

// The tags that lie on no shelf, as lot cards in a horizontal strip: each card can be
// dragged onto a shelf of the floor plan, and its menu reaches the lot actions. A pure view
// over the board's unassigned tags.
class DesktopUnassignedShelfTagStrip : public QWidget {
    Q_OBJECT

public:
    using DragCallback = std::function<void(const std::optional<MachineStatusShelfTagDragPayload>&)>;
    // Runs a started drag to its end; the default executes it.
    using DragRunner = std::function<void(QDrag&)>;
    static constexpr int stripHeight = 118;
    // The MIME type of a dragged lot: its tag ids, one a line.
    static QString mimeType();

    DesktopUnassignedShelfTagStrip(std::vector<BizTagVo> tags, DragCallback onDrag,
                                   ShelfTagLotCard::Callbacks lotCallbacks, QWidget* parent = nullptr);

    void setTextLookup(std::function<QString(const QString&)> itemName,
                       std::function<QString(const QString&)> unitName);
    void setDragRunner(DragRunner runner) { _runDrag = std::move(runner); }

    const std::vector<ShelfTagLotSummary>& lots() const { return _lots; }
    QList<ShelfTagLotCard*> cards() const { return _cards; }
    // Drags a card's lot from the point where it was grabbed; the drag callback hears the
    // payload at the start and none at the end, dropped or not.
    void startDrag(ShelfTagLotCard* card, QPoint hotSpot);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<ShelfTagLotSummary> _lots;
    QList<ShelfTagLotCard*> _cards;
    DragCallback _onDrag;
    DragRunner _runDrag;
    qint64 _tagCount = 0;
    QPoint _pressPoint;
    ShelfTagLotCard* _pressed = nullptr;
};
