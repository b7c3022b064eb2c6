#include "components/common/machine_status/machine_floor_plan_canvas.h"

#include "components/common/machine_status/floor_plan_pixel_cache.h"
#include "components/common/machine_status/floor_plan_text_cache.h"
#include "components/common/machine_status/machine_floor_plan_painter.h"
#include "components/common/machine_status/machine_status_canvas_math.h"
#include "components/common/machine_status/shelf_tag_lot_card.h"
#include "utils/app_clock.h"

#include <QAccessible>
#include <QDataStream>
#include <QIODevice>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr double floorPlanCanvasDragThreshold = 4;
constexpr qint64 floorPlanCanvasLongPressMs = 500;

}  // namespace

struct MachineFloorPlanCanvas::Press {
    QPointF widgetPoint;
    QPointF lastWidgetPoint;
    QPoint globalPoint;
    qint64 atMs = 0;
    MachineFloorPlanHit hit;
    bool moved = false;
    bool panning = false;
};

void MachineFloorPlanViewController::setView(double scale, QPointF offset) {
    if (scale == _scale && offset == _offset)
        return;
    _scale = scale;
    _offset = offset;
    Q_EMIT changed();
}

MachineFloorPlanCanvas::MachineFloorPlanCanvas(MachineFloorPlanViewController& view, AppClock& clock,
                                               QWidget* parent)
    : QWidget(parent),
      _view(view),
      _clock(clock),
      _textCache(std::make_unique<FloorPlanTextCache>()),
      _shelfPixels(std::make_unique<FloorPlanPixelCache>()) {
    setObjectName(QStringLiteral("machineFloorPlanCanvas"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Lots dragged in from the unassigned-tag strip.
    setAcceptDrops(true);
    _scene = MachineFloorPlanScene::build(_inputs);
    connect(&_view, &MachineFloorPlanViewController::changed, this, qOverload<>(&QWidget::update));
}

MachineFloorPlanCanvas::~MachineFloorPlanCanvas() = default;

void MachineFloorPlanCanvas::setInputs(MachineFloorPlanInputs inputs) {
    _inputs = std::move(inputs);
    _scene = MachineFloorPlanScene::build(_inputs, &_shelfContents);
    _hoveredLot.reset();
    // Keyboard focus stays on the same lot when it is still focusable.
    const std::optional<QString> focusedKey = std::exchange(_keyboardLotKey, std::nullopt);
    _keyboardLot.reset();
    if (focusedKey) {
        for (const auto& [item, lot] : focusableLots()) {
            if (_scene.items()[item].content->lots[lot].key == *focusedKey) {
                setKeyboardLot(std::make_pair(item, lot));
                break;
            }
        }
    }
    update();
}

void MachineFloorPlanCanvas::setMachineDelegate(std::shared_ptr<MachineFloorPlanMachineDelegate> delegate) {
    _machineDelegate = std::move(delegate);
    update();
}

void MachineFloorPlanCanvas::setTextLookup(MachineFloorPlanTextLookup lookup) {
    _texts = std::move(lookup);
    update();
}

void MachineFloorPlanCanvas::setKeepsPictures(bool on) {
    _shelfPixels->setEnabled(on);
    update();
}

double MachineFloorPlanCanvas::minimumScale() const {
    return MachineStatusCanvasMath::minimumScaleForViewport(_scene.canvasSize(), QSizeF(size()));
}

void MachineFloorPlanCanvas::fitToView() {
    const QSizeF canvas = _scene.canvasSize();
    const double fit =
        std::clamp(std::min(width() / canvas.width(), height() / canvas.height()), minimumScale(), maxScale);
    _view.setView(fit, QPointF((width() - canvas.width() * fit) / 2, (height() - canvas.height() * fit) / 2));
}

QPointF MachineFloorPlanCanvas::toCanvas(QPointF widgetPoint) const {
    return (widgetPoint - _view.offset()) / _view.scale();
}

void MachineFloorPlanCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF1, 0xF5, 0xF9));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(_view.offset());
    painter.scale(_view.scale(), _view.scale());
    paintCanvas(painter, QRectF(toCanvas(QPointF(0, 0)), toCanvas(QPointF(width(), height()))));
}

void MachineFloorPlanCanvas::paintCanvas(QPainter& painter, const QRectF& exposed) const {
    MachineFloorPlanPainter(_inputs.areaLayout).paint(painter, _scene.canvasSize());
    const auto& items = _scene.items();
    for (std::size_t n = 0; n < items.size(); ++n) {
        const FloorPlanItem& item = items[n];
        if (!item.rect.intersects(exposed) && item.kind != FloorPlanItemKind::shelfGroup)
            continue;
        if (item.kind == FloorPlanItemKind::machine) {
            if (!_machineDelegate)
                continue;
            painter.save();
            painter.setOpacity(item.opacity);
            _machineDelegate->paint(painter, _inputs.machines[item.index], item.rect, item.index);
            painter.restore();
            continue;
        }
        paintItem(painter, item);
        // The group's border lies over its cells: draw it after the last cell.
        if (item.kind == FloorPlanItemKind::groupCell &&
            (n + 1 == items.size() || items[n + 1].kind != FloorPlanItemKind::groupCell)) {
            for (std::size_t g = n; g-- > 0;) {
                if (items[g].kind == FloorPlanItemKind::shelfGroup) {
                    painter.save();
                    painter.setOpacity(items[g].opacity);
                    QPen pen(items[g].border);
                    pen.setWidthF(items[g].borderWidth);
                    painter.setPen(pen);
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(items[g].rect);
                    painter.restore();
                    break;
                }
            }
        }
    }
    for (const FloorPlanHandle& handle : _scene.handles()) {
        painter.save();
        QPen pen(handle.color);
        pen.setWidthF(2);
        painter.setPen(pen);
        painter.setBrush(Qt::white);
        painter.drawRect(handle.rect);
        painter.restore();
    }
    if (_dragPayload) {
        // The dragged lot follows the pointer.
        painter.save();
        painter.setOpacity(0.92);
        const QRectF ghost(_dragPoint - QPointF(40, 14), QSizeF(80, 28));
        painter.setBrush(QColor(0xFF, 0xFF, 0xFF));
        painter.setPen(QPen(QColor(0x2D, 0x7F, 0x83), 1.2));
        painter.drawRoundedRect(ghost, 3, 3);
        painter.setPen(QColor(0x17, 0x32, 0x4D));
        painter.setFont(_textCache->font(10, QFont::Bold));
        _textCache->drawElided(painter, ghost.adjusted(4, 0, -4, 0),
                            QString::number(_dragPayload->tags.size()) + QStringLiteral("签"),
                            Qt::AlignCenter);
        painter.restore();
    }
}

void MachineFloorPlanCanvas::paintItem(QPainter& painter, const FloorPlanItem& item) const {
    painter.save();
    painter.setOpacity(item.opacity);
    switch (item.kind) {
        case FloorPlanItemKind::region: {
            painter.setBrush(item.fill);
            QPen pen(item.border);
            pen.setWidthF(item.borderWidth);
            painter.setPen(pen);
            painter.drawRect(item.rect);
            painter.setPen(item.textColor);
            painter.setFont(_textCache->font(13, QFont::DemiBold));
            const double left = _inputs.isEditing ? 24 : 8;
            _textCache->drawElided(
                painter,
                QRectF(item.rect.left() + left, item.rect.top() + 4, item.rect.width() - left - 8, 18),
                item.title, Qt::AlignLeft | Qt::AlignVCenter);
            break;
        }
        case FloorPlanItemKind::shelfGroup:
            break;  // its cells and border are drawn by the cells
        case FloorPlanItemKind::groupCell:
        case FloorPlanItemKind::standaloneShelf: {
            paintShelf(painter, item);
            // Drop looks: an accepted hover, else any running lot drag.
            const MachineStatusShelfTagDragPayload* moving = activeDragPayload();
            const bool accepts =
                moving && !item.id.isEmpty() && _dragHoverShelf == item.id && moving->canMoveToShelf(item.id);
            if (accepts || (_inputs.shelfTagDragPayload && !item.id.isEmpty() &&
                            _callbacks.onShelfTagDropped && !_inputs.isEditing)) {
                QColor teal(0x2D, 0x7F, 0x83);
                if (!accepts)
                    teal.setAlphaF(0.38f);
                QPen drop(teal);
                drop.setWidthF(accepts ? 2.4 : 1.2);
                painter.setPen(drop);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(item.rect);
            }
            break;
        }
        case FloorPlanItemKind::machine:
            break;
    }
    painter.restore();
}

void MachineFloorPlanCanvas::paintShelf(QPainter& painter, const FloorPlanItem& item) const {
    const auto paint = [&](QPainter& p) {
        p.setBrush(item.fill);
        QPen pen(item.border);
        pen.setWidthF(item.borderWidth);
        p.setPen(pen);
        p.drawRect(item.rect);
        if (item.content)
            paintShelfContent(p, item, *item.content);
    };
    const std::size_t itemIndex = static_cast<std::size_t>(&item - _scene.items().data());
    const bool live = _dragPayload || (_hoveredLot && _hoveredLot->first == itemIndex) ||
                      (_keyboardLot && _keyboardLot->first == itemIndex);
    if (live || item.key.isEmpty()) {
        paint(painter);
        return;
    }
    // The content is shared while unchanged; the names come from dictionaries that may load later.
    QByteArray face;
    QDataStream out(&face, QIODevice::WriteOnly);
    out << int(item.kind) << item.fill.rgba() << item.border.rgba() << item.borderWidth
        << quintptr(item.content.get());
    if (item.content) {
        for (const ShelfTagLotFlowCard& card : item.content->flow.cards) {
            const ShelfTagLotSummary& lot = item.content->lots[card.lotIndex];
            out << (lot.belongItemId && _texts.itemName ? _texts.itemName(*lot.belongItemId) : QString())
                << (lot.unitId && _texts.unitName ? _texts.unitName(*lot.unitId) : QString());
        }
    }
    const double margin = item.borderWidth + 2;
    _shelfPixels->draw(painter, item.key, face, item.rect.adjusted(-margin, -margin, margin, margin), paint,
                       item.content);
}

void MachineFloorPlanCanvas::paintShelfContent(QPainter& painter, const FloorPlanItem& item,
                                               const FloorPlanShelfContent& c) const {
    const QRectF box = item.rect;
    const QRectF header(box.left(), box.top(), box.width(), std::min(c.headerHeight, box.height()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xEA, 0xF0, 0xF4));
    painter.drawRect(header);
    QColor line(0x17, 0x32, 0x4D);
    line.setAlphaF(0.16f);
    painter.setPen(QPen(line, 0.7));
    painter.drawLine(header.bottomLeft(), header.bottomRight());
    painter.setPen(QColor(0x17, 0x32, 0x4D));
    painter.setFont(_textCache->font(c.titleSize, QFont::ExtraBold));
    const double right = c.statText.isEmpty() ? c.sidePadding : 62;
    _textCache->drawElided(painter,
                        QRectF(header.left() + c.sidePadding, header.top(),
                               header.width() - c.sidePadding - right, header.height()),
                        c.label, Qt::AlignLeft | Qt::AlignVCenter);
    if (!c.statText.isEmpty()) {
        painter.setFont(_textCache->font(c.badgeSize, QFont::Bold));
        const double textWidth = _textCache->metrics(painter.font()).horizontalAdvance(c.statText);
        const double w = std::min(textWidth + 8, header.width() / 2);
        const QRectF badge(header.right() - c.sidePadding - w,
                           header.center().y() - (c.badgeSize + 2) / 2 - 1, w, c.badgeSize + 4);
        QColor fill(0x17, 0x32, 0x4D);
        fill.setAlphaF(0.085f);
        painter.setBrush(fill);
        painter.setPen(c.badgeMatched ? QPen(QColor(0x4D, 0x8D, 0xFF), 1.5) : QPen(Qt::NoPen));
        painter.drawRoundedRect(badge, 2, 2);
        painter.setPen(QColor(0x65, 0x7B, 0x8B));
        _textCache->drawElided(painter, badge.adjusted(4, 0, -4, 0), c.statText, Qt::AlignCenter);
    }
    if (c.lots.empty() || c.plan.overflow == ShelfTagLotOverflowMode::headerBadge)
        return;
    painter.save();
    painter.setClipRect(c.lotArea);
    const QPointF origin = c.lotArea.topLeft();
    if (c.plan.overflow == ShelfTagLotOverflowMode::fallbackStrip) {
        const QRectF strip(origin, QSizeF(c.lotArea.width(), std::min(c.lotArea.height(), 18.0)));
        painter.setBrush(QColor(0xFF, 0xFF, 0xFF));
        painter.setPen(c.flow.anyMatched ? QPen(QColor(0x4D, 0x8D, 0xFF), 1.5)
                                         : QPen(QColor(0xB8, 0xC7, 0xD2), 0.8));
        painter.drawRoundedRect(strip, 3, 3);
        painter.setPen(QColor(0x17, 0x32, 0x4D));
        painter.setFont(_textCache->font(9, QFont::Bold));
        _textCache->drawElided(painter, strip.adjusted(4, 0, -4, 0),
                            QStringLiteral("≡ ") + QString::number(c.flow.totalLots) + QStringLiteral("批/") +
                                QString::number(c.flow.totalTags) + QStringLiteral("签 · 查看"),
                            Qt::AlignLeft | Qt::AlignVCenter);
        painter.restore();
        return;
    }
    const ShelfTagLotCardMetrics metrics = ShelfTagLotCardMetrics::fromPlan(c.plan);
    const std::size_t itemIndex = static_cast<std::size_t>(&item - _scene.items().data());
    for (const ShelfTagLotFlowCard& card : c.flow.cards) {
        const bool hovered =
            _hoveredLot && _hoveredLot->first == itemIndex && _hoveredLot->second == card.lotIndex;
        const bool keyboardFocused = hasFocus() && _keyboardLot && _keyboardLot->first == itemIndex &&
                                     _keyboardLot->second == card.lotIndex;
        paintLotCard(painter, c.lots[card.lotIndex], card, card.rect.translated(origin), metrics, hovered,
                     keyboardFocused);
    }
    const QColor dark(0x17, 0x32, 0x4D);
    if (c.flow.inlineBadge) {
        const QRectF badge = c.flow.inlineBadge->translated(origin);
        painter.setBrush(dark);
        painter.setPen(c.flow.hiddenMatched ? QPen(QColor(0x4D, 0x8D, 0xFF), 1.5) : QPen(Qt::NoPen));
        painter.drawRoundedRect(badge, 3, 3);
        painter.setPen(Qt::white);
        painter.setFont(_textCache->font(9, QFont::Bold));
        painter.drawText(badge, Qt::AlignCenter,
                         u'+' + QString::number(c.flow.hiddenLots) + QStringLiteral("批"));
    }
    if (c.flow.separateTile) {
        const QRectF tile = c.flow.separateTile->translated(origin);
        painter.setBrush(dark);
        painter.setPen(c.flow.hiddenMatched ? QPen(QColor(0x4D, 0x8D, 0xFF), 1.5) : QPen(Qt::NoPen));
        painter.drawRoundedRect(tile, 3, 3);
        painter.setPen(Qt::white);
        painter.setFont(_textCache->font(std::min(10.0, tile.height() / 3), QFont::Bold));
        _textCache->drawElided(painter, QRectF(tile.left() + 3, tile.top(), tile.width() - 6, tile.height() / 2),
                            QStringLiteral("查看完整列表"), Qt::AlignHCenter | Qt::AlignBottom);
        _textCache->drawElided(painter,
                            QRectF(tile.left() + 3, tile.center().y(), tile.width() - 6, tile.height() / 2),
                            u'+' + QString::number(c.flow.hiddenLots) + QStringLiteral("批 · +") +
                                QString::number(c.flow.hiddenTags) + QStringLiteral("签"),
                            Qt::AlignHCenter | Qt::AlignTop);
    }
    painter.restore();
}

void MachineFloorPlanCanvas::paintLotCard(QPainter& painter, const ShelfTagLotSummary& lot,
                                          const ShelfTagLotFlowCard& card, const QRectF& rect,
                                          const ShelfTagLotCardMetrics& m, bool hovered,
                                          bool keyboardFocused) const {
    const bool dragging = _dragPayload && !_dragPayload->tags.empty() && !lot.tags.empty() &&
                          _dragPayload->tags.front().id == lot.tags.front().id;
    ShelfTagLotCardLook look;
    look.mark = card.mark;
    look.matched = card.matched;
    look.focused = card.focused;
    look.keyboardFocused = keyboardFocused;
    look.hovered = hovered;
    look.showMenuButton = hovered && !_inputs.isEditing;
    look.opacity = dragging ? 0.35 : card.opacity;
    const QString itemName =
        lot.belongItemId && _texts.itemName ? _texts.itemName(*lot.belongItemId) : QString();
    const QString unitName = lot.unitId && _texts.unitName ? _texts.unitName(*lot.unitId) : QString();
    paintShelfTagLotCard(painter, rect, lot, m, ShelfTagLotCardTexts::of(lot, m, itemName, unitName), look,
                         _textCache.get());
}

const ShelfTagLotSummary* MachineFloorPlanCanvas::lotOf(const MachineFloorPlanHit& hit) const {
    if (!hit.itemIndex || !hit.lotIndex)
        return nullptr;
    const auto& content = _scene.items()[*hit.itemIndex].content;
    return content ? &content->lots[*hit.lotIndex] : nullptr;
}

void MachineFloorPlanCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        if (event->button() == Qt::RightButton) {
            const auto hit = _scene.hitTest(toCanvas(event->position()), _inputs, _callbacks);
            if (const ShelfTagLotSummary* lot = lotOf(hit))
                openLotMenu(*lot, event->globalPosition().toPoint());
        }
        return;
    }
    _press = std::make_unique<Press>();
    _press->widgetPoint = _press->lastWidgetPoint = event->position();
    _press->globalPoint = event->globalPosition().toPoint();
    _press->atMs = _clock.elapsedMs();
    const QPointF canvasPoint = toCanvas(event->position());
    _press->hit = _scene.hitTest(canvasPoint, _inputs, _callbacks, [&](std::size_t n, QPointF p) {
        const FloorPlanItem& item = _scene.items()[n];
        return _machineDelegate && _machineDelegate->hitTest(_inputs.machines[item.index], item.rect, p);
    });
}

void MachineFloorPlanCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF canvasPoint = toCanvas(event->position());
    if (!_press) {
        const auto hit = _scene.hitTest(canvasPoint, _inputs, _callbacks);
        std::optional<std::pair<std::size_t, std::size_t>> hovered;
        if ((hit.target == MachineFloorPlanHit::Target::lotCard ||
             hit.target == MachineFloorPlanHit::Target::lotMenu) &&
            hit.itemIndex && hit.lotIndex)
            hovered = std::make_pair(*hit.itemIndex, *hit.lotIndex);
        if (hovered != _hoveredLot) {
            _hoveredLot = hovered;
            update();
        }
        if (hit.target == MachineFloorPlanHit::Target::machine && hit.itemIndex) {
            const FloorPlanItem& item = _scene.items()[*hit.itemIndex];
            setHoveredMachine(item.id, item.rect);
        } else {
            setHoveredMachine(std::nullopt, {});
        }
        return;
    }
    const QPointF delta = event->position() - _press->lastWidgetPoint;
    _press->lastWidgetPoint = event->position();
    if (!_press->moved &&
        QLineF(_press->widgetPoint, event->position()).length() < floorPlanCanvasDragThreshold)
        return;
    _press->moved = true;
    using T = MachineFloorPlanHit::Target;
    const MachineFloorPlanHit& hit = _press->hit;
    if (hit.target == T::handle && hit.handleIndex) {
        const FloorPlanHandle& handle = _scene.handles()[*hit.handleIndex];
        const QPointF canvasDelta = delta / _view.scale();
        const bool move = handle.kind == FloorPlanHandleKind::move;
        const MachineFloorPlanCallbacks::MoveCallback* callback = nullptr;
        if (handle.target == FloorPlanItemKind::region)
            callback = move ? &_callbacks.onAreaRegionMove : &_callbacks.onAreaRegionResize;
        else if (handle.target == FloorPlanItemKind::shelfGroup)
            callback = move ? &_callbacks.onShelfLayoutGroupMove : &_callbacks.onShelfLayoutGroupResize;
        else
            callback = move ? &_callbacks.onStandaloneShelfMove : &_callbacks.onStandaloneShelfResize;
        if (*callback)
            (*callback)(handle.id, canvasDelta);
        return;
    }
    if (hit.target == T::machine && _inputs.isEditing && _callbacks.onMachineMove && hit.itemIndex) {
        // While editing the card follows the pointer; otherwise the drag pans the view.
        const FloorPlanItem& item = _scene.items()[*hit.itemIndex];
        const QString id = _inputs.machines[item.index].id.value_or(QString());
        if (!id.isEmpty())
            _callbacks.onMachineMove(id, delta / _view.scale());
        return;
    }
    if (hit.target == T::lotCard && !_dragPayload &&
        _inputs.shelfTagDragMode != MachineStatusShelfTagDragMode::disabled && !_inputs.isEditing) {
        const bool longEnough = _inputs.shelfTagDragMode == MachineStatusShelfTagDragMode::immediate ||
                                _clock.elapsedMs() - _press->atMs >= floorPlanCanvasLongPressMs;
        if (const ShelfTagLotSummary* lot = lotOf(hit); lot && longEnough) {
            _dragPayload = MachineStatusShelfTagDragPayload{lot->tags};
            if (_callbacks.onTagDragChanged)
                _callbacks.onTagDragChanged(_dragPayload);
        }
    }
    if (_dragPayload) {
        _dragPoint = canvasPoint;
        _dragHoverShelf = _scene.dropTargetAt(canvasPoint, _inputs, _callbacks);
        update();
        return;
    }
    if (hit.target == T::background || !_press->panning) {
        _press->panning = true;
        _view.setView(_view.scale(), _view.offset() + delta);
    }
}

void MachineFloorPlanCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (!_press || event->button() != Qt::LeftButton)
        return;
    const std::unique_ptr<Press> press = std::move(_press);
    const QPointF canvasPoint = toCanvas(event->position());
    if (_dragPayload) {
        const auto target = _scene.dropTargetAt(canvasPoint, _inputs, _callbacks);
        endLotDrag(target && _dragPayload->canMoveToShelf(*target) ? target : std::nullopt);
        return;
    }
    if (press->moved)
        return;
    activate(press->hit, canvasPoint, press->globalPoint);
}

void MachineFloorPlanCanvas::endLotDrag(std::optional<QString> dropShelfId) {
    const MachineStatusShelfTagDragPayload payload = std::move(*_dragPayload);
    _dragPayload.reset();
    _dragHoverShelf.reset();
    update();
    if (_callbacks.onTagDragChanged)
        _callbacks.onTagDragChanged(std::nullopt);
    if (dropShelfId && _callbacks.onShelfTagDropped)
        _callbacks.onShelfTagDropped(payload, *dropShelfId);
}

const MachineStatusShelfTagDragPayload* MachineFloorPlanCanvas::activeDragPayload() const {
    if (_dragPayload)
        return &*_dragPayload;
    return _externalDrag && _inputs.shelfTagDragPayload ? &*_inputs.shelfTagDragPayload : nullptr;
}

std::optional<QString> MachineFloorPlanCanvas::externalDropTarget(const QMimeData* mime,
                                                                  QPointF widgetPoint) const {
    // Only the drag the screen announced: the payload arrives through the inputs.
    if (!mime || !mime->hasFormat(MachineStatusShelfTagDragPayload::mimeType()) ||
        !_inputs.shelfTagDragPayload || _dragPayload)
        return std::nullopt;
    const auto target = _scene.dropTargetAt(toCanvas(widgetPoint), _inputs, _callbacks);
    if (!target || !_inputs.shelfTagDragPayload->canMoveToShelf(*target))
        return std::nullopt;
    return target;
}

bool MachineFloorPlanCanvas::isTaskDrag(const QMimeData* mime) const {
    return mime && !_callbacks.taskDragMimeType.isEmpty() && mime->hasFormat(_callbacks.taskDragMimeType) &&
           _callbacks.onTaskDropped && !_inputs.isEditing;
}

const MachineVo* MachineFloorPlanCanvas::taskDropMachine(const QMimeData* mime, QPointF widgetPoint) const {
    if (!isTaskDrag(mime))
        return nullptr;
    const QPointF point = toCanvas(widgetPoint);
    const auto& items = _scene.items();
    // The topmost machine under the pointer.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->kind != FloorPlanItemKind::machine || !it->rect.contains(point))
            continue;
        if (it->index < 0 || it->index >= int(_inputs.machines.size()))
            return nullptr;
        const MachineVo& machine = _inputs.machines[it->index];
        return !_callbacks.acceptsTaskDrop || _callbacks.acceptsTaskDrop(machine) ? &machine : nullptr;
    }
    return nullptr;
}

void MachineFloorPlanCanvas::setHoveredMachine(std::optional<QString> machineId, const QRectF& canvasRect) {
    if (_hoveredMachine == machineId)
        return;
    _hoveredMachine = std::move(machineId);
    if (!_callbacks.onMachineHover)
        return;
    const QPointF origin = toCanvas(QPointF(0, 0));
    const double scale = _view.scale();
    const QRectF widgetRect((canvasRect.topLeft() - origin) * scale, canvasRect.size() * scale);
    _callbacks.onMachineHover(_hoveredMachine, widgetRect);
}

void MachineFloorPlanCanvas::setTaskDropHover(std::optional<QString> machineId) {
    if (_taskDropHover == machineId)
        return;
    _taskDropHover = std::move(machineId);
    if (_callbacks.onTaskDragHover)
        _callbacks.onTaskDragHover(_taskDropHover);
    update();
}

void MachineFloorPlanCanvas::dragEnterEvent(QDragEnterEvent* event) {
    if (isTaskDrag(event->mimeData())) {
        event->acceptProposedAction();
        return;
    }
    if (!event->mimeData()->hasFormat(MachineStatusShelfTagDragPayload::mimeType()) ||
        !_inputs.shelfTagDragPayload || !_callbacks.onShelfTagDropped || _inputs.isEditing) {
        event->ignore();
        return;
    }
    _externalDrag = true;
    event->acceptProposedAction();
}

void MachineFloorPlanCanvas::dragMoveEvent(QDragMoveEvent* event) {
    if (isTaskDrag(event->mimeData())) {
        const MachineVo* machine = taskDropMachine(event->mimeData(), event->position());
        setTaskDropHover(machine ? machine->id : std::nullopt);
        if (machine)
            event->acceptProposedAction();
        else
            event->ignore();
        return;
    }
    const auto target = externalDropTarget(event->mimeData(), event->position());
    if (_dragHoverShelf != target) {
        _dragHoverShelf = target;
        update();
    }
    if (target)
        event->acceptProposedAction();
    else
        event->ignore();
}

void MachineFloorPlanCanvas::dragLeaveEvent(QDragLeaveEvent*) {
    setTaskDropHover(std::nullopt);
    _externalDrag = false;
    _dragHoverShelf.reset();
    update();
}

void MachineFloorPlanCanvas::dropEvent(QDropEvent* event) {
    if (isTaskDrag(event->mimeData())) {
        const MachineVo* found = taskDropMachine(event->mimeData(), event->position());
        setTaskDropHover(std::nullopt);
        if (!found) {
            event->ignore();
            return;
        }
        const MachineVo machine = *found;
        event->acceptProposedAction();
        _callbacks.onTaskDropped(machine);
        return;
    }
    const auto target = externalDropTarget(event->mimeData(), event->position());
    const std::optional<MachineStatusShelfTagDragPayload> payload = _inputs.shelfTagDragPayload;
    _externalDrag = false;
    _dragHoverShelf.reset();
    update();
    if (!target || !payload) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    _callbacks.onShelfTagDropped(*payload, *target);
}

void MachineFloorPlanCanvas::activate(const MachineFloorPlanHit& hit, QPointF canvasPoint, QPoint globalPos) {
    using T = MachineFloorPlanHit::Target;
    const auto call = [](const MachineFloorPlanCallbacks::IdCallback& callback, const QString& id) {
        if (callback && !id.isEmpty())
            callback(id);
    };
    switch (hit.target) {
        case T::background:
            if (_callbacks.onBackgroundTap)
                _callbacks.onBackgroundTap();
            break;
        case T::region:
            call(_callbacks.onAreaRegionTap, hit.id);
            break;
        case T::shelfGroup:
            call(_callbacks.onShelfLayoutGroupTap, hit.id);
            break;
        case T::groupCell:
            call(_callbacks.onShelfTap, hit.id);
            break;
        case T::standaloneShelf:
            call(_inputs.isEditing ? _callbacks.onShelfSelected : _callbacks.onShelfTap, hit.id);
            break;
        case T::machine:
            if (_machineDelegate && hit.itemIndex) {
                const FloorPlanItem& item = _scene.items()[*hit.itemIndex];
                _machineDelegate->tap(_inputs.machines[item.index], item.rect, canvasPoint);
            }
            break;
        case T::lotCard: {
            const ShelfTagLotSummary* lot = lotOf(hit);
            if (!lot)
                break;
            ShelfTagLotFlowInputs marks{
                _inputs.matchedTagKeys, _inputs.conflictKeys, _inputs.uncoveredKeys, {}, false};
            if (ShelfTagLotFlowLayout::markOf(*lot, marks) != ShelfTagReconciliationMark::none) {
                if (_callbacks.onReconciliationLotTap)
                    _callbacks.onReconciliationLotTap(*lot);
            } else {
                call(_callbacks.onOpenShelfDetail, hit.id);
            }
            break;
        }
        case T::lotMenu:
            if (const ShelfTagLotSummary* lot = lotOf(hit))
                openLotMenu(*lot, globalPos);
            break;
        case T::overflow:
        case T::headerBadge:
            call(_callbacks.onOpenShelfDetail, hit.id);
            break;
        case T::handle:
            break;
    }
}

void MachineFloorPlanCanvas::openLotMenu(const ShelfTagLotSummary& lot, QPoint globalPos) {
    if (_inputs.isEditing)
        return;
    ShelfTagLotMenuActions actions;
    actions.openNodeGraph = _callbacks.openNodeGraph;
    actions.onStockOut = _callbacks.onStockOut;
    actions.onDispatch = _callbacks.onDispatch;
    actions.onChangeShelf = _callbacks.onChangeShelf;
    actions.onChangeQuantity = _callbacks.onChangeQuantity;
    actions.onResetTags = _callbacks.onResetTags;
    // Shown without a nested event loop; it deletes itself when closed.
    actions.buildMenu(lot, this)->popup(globalPos);
}

void MachineFloorPlanCanvas::wheelEvent(QWheelEvent* event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    const double scale = std::clamp(_view.scale() * std::pow(1.15, steps), minimumScale(), maxScale);
    const QPointF anchor = toCanvas(event->position());
    _view.setView(scale, event->position() - anchor * scale);
}

void MachineFloorPlanCanvas::leaveEvent(QEvent*) {
    setHoveredMachine(std::nullopt, {});
    if (_hoveredLot) {
        _hoveredLot.reset();
        update();
    }
}

std::vector<std::pair<std::size_t, std::size_t>> MachineFloorPlanCanvas::focusableLots() const {
    std::vector<std::pair<std::size_t, std::size_t>> lots;
    if (_inputs.isEditing)
        return lots;
    const auto& items = _scene.items();
    for (std::size_t n = 0; n < items.size(); ++n) {
        const auto& content = items[n].content;
        if (!content || items[n].id.isEmpty())
            continue;
        for (const ShelfTagLotFlowCard& card : content->flow.cards) {
            // Only a card with a tap is a button.
            const bool tappable = card.mark == ShelfTagReconciliationMark::none
                                      ? static_cast<bool>(_callbacks.onOpenShelfDetail)
                                      : static_cast<bool>(_callbacks.onReconciliationLotTap);
            if (tappable)
                lots.emplace_back(n, card.lotIndex);
        }
    }
    return lots;
}

std::optional<QString> MachineFloorPlanCanvas::keyboardFocusedLotKey() const {
    return _keyboardLotKey;
}

void MachineFloorPlanCanvas::setKeyboardLot(std::optional<std::pair<std::size_t, std::size_t>> lot) {
    _keyboardLot = lot;
    _keyboardLotKey.reset();
    if (!lot) {
        setAccessibleName(QString());
        setAccessibleDescription(QString());
        update();
        return;
    }
    const FloorPlanItem& item = _scene.items()[lot->first];
    const ShelfTagLotSummary& summary = item.content->lots[lot->second];
    _keyboardLotKey = summary.key;
    ShelfTagReconciliationMark mark = ShelfTagReconciliationMark::none;
    for (const ShelfTagLotFlowCard& card : item.content->flow.cards) {
        if (card.lotIndex == lot->second)
            mark = card.mark;
    }
    // A painted card has no widget of its own: the canvas speaks for the focused one.
    setAccessibleName(ShelfTagLotCardLook::accessibleLabel(mark));
    setAccessibleDescription(ShelfTagLotCardLook::accessibleHint());
    QAccessibleEvent focusEvent(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&focusEvent);
    update();
}

bool MachineFloorPlanCanvas::focusNextPrevChild(bool next) {
    const auto lots = focusableLots();
    if (lots.empty())
        return QWidget::focusNextPrevChild(next);
    auto at = _keyboardLot ? std::find(lots.begin(), lots.end(), *_keyboardLot) : lots.end();
    if (at == lots.end()) {
        setKeyboardLot(next ? lots.front() : lots.back());
        return true;
    }
    if (next ? at + 1 == lots.end() : at == lots.begin()) {
        // Leaving the last card gives the focus to the next control.
        setKeyboardLot(std::nullopt);
        return QWidget::focusNextPrevChild(next);
    }
    setKeyboardLot(next ? *(at + 1) : *(at - 1));
    return true;
}

void MachineFloorPlanCanvas::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (_keyboardLot && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        MachineFloorPlanHit hit;
        hit.target = MachineFloorPlanHit::Target::lotCard;
        hit.itemIndex = _keyboardLot->first;
        hit.lotIndex = _keyboardLot->second;
        hit.id = _scene.items()[_keyboardLot->first].id;
        activate(hit, {}, mapToGlobal(rect().center()));
        return;
    }
    QWidget::keyPressEvent(event);
}

void MachineFloorPlanCanvas::focusInEvent(QFocusEvent* event) {
    if (!_keyboardLot &&
        (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)) {
        const auto lots = focusableLots();
        if (!lots.empty())
            setKeyboardLot(event->reason() == Qt::TabFocusReason ? lots.front() : lots.back());
    }
    QWidget::focusInEvent(event);
    update();
}

void MachineFloorPlanCanvas::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}
