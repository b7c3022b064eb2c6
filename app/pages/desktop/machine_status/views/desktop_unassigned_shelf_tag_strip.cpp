#include "pages/desktop/machine_status/views/desktop_unassigned_shelf_tag_strip.h"

#include "components/common/machine_status/shelf_detail_rules.h"
#include "components/common/machine_status/shelf_tag_lot_aggregator.h"
#include "components/common/machine_status/shelf_tag_lot_layout_resolver.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

QString DesktopUnassignedShelfTagStrip::mimeType() {
    return MachineStatusShelfTagDragPayload::mimeType();
}

DesktopUnassignedShelfTagStrip::DesktopUnassignedShelfTagStrip(std::vector<BizTagVo> tags,
                                                               DragCallback onDrag,
                                                               ShelfTagLotCard::Callbacks lotCallbacks,
                                                               QWidget* parent)
    : QWidget(parent), _onDrag(std::move(onDrag)), _runDrag([](QDrag& drag) { drag.exec(Qt::MoveAction); }) {
    setObjectName(QStringLiteral("unassignedShelfTagStrip"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#unassignedShelfTagStrip{background:white;}"));
    setFixedHeight(stripHeight);
    _tagCount = qint64(tags.size());
    // Lots keep the order in which their first tag arrives.
    _lots = ShelfTagLotAggregator::aggregate(tags, std::nullopt, ShelfTagLotSort::sourceOrder);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    auto* caption = new QWidget(this);
    caption->setFixedWidth(84);
    auto* captionColumn = new QVBoxLayout(caption);
    captionColumn->setContentsMargins(0, 0, 0, 0);
    captionColumn->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("未知位置\n标签"), caption);
    title->setObjectName(QStringLiteral("unassignedShelfTagTitle"));
    title->setStyleSheet(QStringLiteral("font-size:13px;font-weight:600;color:#1F2937;"));
    auto* counter = new QLabel(ShelfDetailTexts::stripCounter(qint64(_lots.size()), _tagCount), caption);
    counter->setObjectName(QStringLiteral("unassignedShelfTagCounter"));
    counter->setStyleSheet(QStringLiteral("font-size:12px;color:#6B7280;"));
    captionColumn->addStretch(1);
    captionColumn->addWidget(title);
    captionColumn->addWidget(counter);
    captionColumn->addStretch(1);
    row->addWidget(caption);

    if (_lots.empty()) {
        auto* empty = new QLabel(QStringLiteral("暂无未知位置标签"), this);
        empty->setObjectName(QStringLiteral("unassignedShelfTagEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(empty, 1);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("unassignedShelfTagCards"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    auto* cards = new QHBoxLayout(list);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(8);
    for (const ShelfTagLotSummary& lot : _lots) {
        auto* card = new ShelfTagLotCard(lot, ShelfTagLotCardMetrics::expanded(), lotCallbacks, list);
        card->installEventFilter(this);
        cards->addWidget(card);
        _cards.append(card);
    }
    cards->addStretch(1);
    scroll->setWidget(list);
    row->addWidget(scroll, 1);
}

void DesktopUnassignedShelfTagStrip::setTextLookup(std::function<QString(const QString&)> itemName,
                                                   std::function<QString(const QString&)> unitName) {
    for (ShelfTagLotCard* card : _cards)
        card->setTextLookup(itemName, unitName);
}

bool DesktopUnassignedShelfTagStrip::eventFilter(QObject* watched, QEvent* event) {
    auto* card = qobject_cast<ShelfTagLotCard*>(watched);
    if (!card || !_cards.contains(card))
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            _pressed = card;
            _pressPoint = press->position().toPoint();
        }
    } else if (event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        // A drag starts as soon as the pointer moves with the button held.
        if (_pressed == card && (move->buttons() & Qt::LeftButton) &&
            (move->position().toPoint() - _pressPoint).manhattanLength() >=
                QApplication::startDragDistance()) {
            _pressed = nullptr;
            startDrag(card, _pressPoint);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        _pressed = nullptr;
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopUnassignedShelfTagStrip::startDrag(ShelfTagLotCard* card, QPoint hotSpot) {
    if (!card || !_cards.contains(card))
        return;
    const MachineStatusShelfTagDragPayload payload{card->lot().tags};
    QStringList ids;
    for (const BizTagVo& tag : payload.tags)
        ids.append(tag.id.value_or(QString()));
    auto* mime = new QMimeData;
    mime->setData(mimeType(), ids.join(u'\n').toUtf8());
    QPointer<QDrag> drag = new QDrag(card);
    drag->setMimeData(mime);
    // A copy of the card follows the pointer from where it was grabbed; its place stays faint.
    drag->setPixmap(card->grab());
    drag->setHotSpot(hotSpot);
    auto* faint = new QGraphicsOpacityEffect(card);
    faint->setOpacity(0.45);
    card->setGraphicsEffect(faint);
    QPointer<ShelfTagLotCard> alive(card);
    QPointer<DesktopUnassignedShelfTagStrip> self(this);
    if (_onDrag)
        _onDrag(payload);
    if (_runDrag)
        _runDrag(*drag);
    if (drag)
        drag->deleteLater();
    if (alive)
        alive->setGraphicsEffect(nullptr);
    // The end is told whether or not a shelf took the drop.
    if (self && _onDrag)
        _onDrag(std::nullopt);
}
