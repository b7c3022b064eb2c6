#include "pages/desktop/machine_status/mobile/mobile_shelf_detail_sheet.h"

#include "components/common/machine_status/shelf_detail_rules.h"
#include "components/common/machine_status/shelf_tag_lot_flow.h"
#include "components/mobile/common/my_modal_bottom_sheet.h"
#include "model/basic/local/shelf_vo.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor mobileShelfTeal(0x2D, 0x7F, 0x83);
const QColor mobileShelfMatchedBlue(0x4D, 0x8D, 0xFF);
const QColor mobileShelfLightGrey(0xE2, 0xE6, 0xEC);

QColor mobileShelfDarkBlue() {
    QColor blue(0x17, 0x32, 0x4D);
    blue.setAlphaF(0.34);
    return blue;
}

// A large figure with a small caption beside it.
QWidget* mobileShelfHeroMetric(qint64 value, const QString& caption, const QString& name, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* number = new QLabel(QString::number(value), box);
    number->setObjectName(QStringLiteral("heroMetricValue"));
    number->setStyleSheet(QStringLiteral("color:white;font-size:24px;font-weight:700;"));
    auto* label = new QLabel(caption, box);
    label->setStyleSheet(QStringLiteral("color:rgba(255,255,255,180);font-size:12px;"));
    row->addWidget(number, 0, Qt::AlignBottom);
    row->addWidget(label, 0, Qt::AlignBottom);
    return box;
}

QWidget* mobileShelfHero(const ShelfVo& shelf, qint64 lots, qint64 tags, QWidget* parent) {
    auto* hero = new QFrame(parent);
    hero->setObjectName(QStringLiteral("mobileShelfHero"));
    hero->setStyleSheet(QStringLiteral("#mobileShelfHero{background:#17324D;border-radius:12px;}"));
    auto* column = new QVBoxLayout(hero);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* title = new ShelfDetailElidedLabel(ShelfDetailTexts::shelfTitle(shelf), Qt::AlignLeft, hero);
    title->setObjectName(QStringLiteral("shelfTitle"));
    title->setStyleSheet(QStringLiteral("color:white;font-size:18px;font-weight:700;"));
    column->addWidget(title);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(24);
    figures->addWidget(
        mobileShelfHeroMetric(lots, QStringLiteral("批料"), QStringLiteral("heroLotCount"), hero));
    figures->addWidget(
        mobileShelfHeroMetric(tags, QStringLiteral("标签"), QStringLiteral("heroTagCount"), hero));
    figures->addStretch(1);
    column->addLayout(figures);
    return hero;
}

QWidget* mobileShelfSectionHeader(qint64 lots, QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("mobileSectionHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* bar = new QFrame(header);
    bar->setFixedSize(3, 14);
    bar->setStyleSheet(QStringLiteral("background:#2D7F83;border-radius:1px;"));
    auto* title = new QLabel(QStringLiteral("物料标签"), header);
    title->setStyleSheet(QStringLiteral("font-size:15px;font-weight:600;color:#111827;"));
    auto* count = new QLabel(QString::number(lots) + QStringLiteral(" 批"), header);
    count->setObjectName(QStringLiteral("sectionLotCount"));
    count->setStyleSheet(QStringLiteral("font-size:13px;color:#6B7280;"));
    row->addWidget(bar);
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(count);
    return header;
}

QWidget* mobileShelfEmptyState(QWidget* parent) {
    auto* empty = new QWidget(parent);
    empty->setObjectName(QStringLiteral("mobileEmptyTagState"));
    empty->setMinimumHeight(120);
    auto* column = new QVBoxLayout(empty);
    auto* icon = new QLabel(empty);
    icon->setPixmap(shelfDetailTagIcon(QColor(0x9C, 0xA3, 0xAF), 28));
    icon->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(QStringLiteral("暂无物料标签"), empty);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color:#9CA3AF;"));
    column->addStretch(1);
    column->addWidget(icon);
    column->addWidget(text);
    column->addStretch(1);
    return empty;
}

// The content of the action sheet: heading, divider and the five entries.
QWidget* mobileShelfActionSheet(ModalBottomSheetRoute& route,
                                const std::vector<std::pair<QString, std::function<void()>>>& entries) {
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("mobileLotActionSheet"));
    sheet->setAttribute(Qt::WA_StyledBackground);
    sheet->setStyleSheet(QStringLiteral(
        "#mobileLotActionSheet{background:white;border-top-left-radius:16px;border-top-right-radius:16px;}"
        "QPushButton{text-align:left;border:none;padding:12px 20px;font-size:15px;color:#111827;}"
        "QPushButton:pressed{background:#F3F4F6;}"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 10, 0, 16);
    column->setSpacing(0);
    column->addWidget(mobileShelfSheetHandle(sheet), 0, Qt::AlignHCenter);
    auto* heading = new QLabel(QStringLiteral("批料操作"), sheet);
    heading->setStyleSheet(
        QStringLiteral("font-size:16px;font-weight:700;color:#111827;padding:10px 20px 0 20px;"));
    auto* line = new QLabel(QStringLiteral("选择要对当前批料执行的操作"), sheet);
    line->setStyleSheet(QStringLiteral("font-size:12px;color:#6B7280;padding:2px 20px 10px 20px;"));
    column->addWidget(heading);
    column->addWidget(line);
    auto* divider = new QFrame(sheet);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:#E5E7EB;"));
    column->addWidget(divider);
    QPointer<ModalBottomSheetRoute> guard(&route);
    for (const auto& entry : entries) {
        const QString text = entry.first;
        const std::function<void()> run = entry.second;
        auto* button = new QPushButton(text, sheet);
        button->setObjectName(QStringLiteral("lotAction-") + text);
        button->setCursor(Qt::PointingHandCursor);
        if (text == QStringLiteral("重置（清空）"))
            button->setStyleSheet(QStringLiteral("color:#9CA3AF;"));
        QObject::connect(button, &QPushButton::clicked, sheet, [guard, run] {
            // Closed first, so that what the entry opens never stacks on the action sheet.
            if (guard)
                guard->pop();
            run();
        });
        column->addWidget(button);
    }
    sheet->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return sheet;
}

}  // namespace

QWidget* mobileShelfSheetHandle(QWidget* parent) {
    auto* handle = new QFrame(parent);
    handle->setObjectName(QStringLiteral("mobileSheetHandle"));
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("#mobileSheetHandle{background:#D1D5DB;border-radius:2px;}"));
    return handle;
}

MobileShelfTagLotDetailCard::MobileShelfTagLotDetailCard(ShelfTagLotSummary lot, bool first, bool matched,
                                                         MobileShelfLotActions actions,
                                                         const ShelfDetailLookups& lookups, QWidget* parent)
    : QWidget(parent), _lot(std::move(lot)), _first(first), _matched(matched), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("mobileShelfTagLotDetailCard"));
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 10, 10);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    auto* title = new ShelfDetailElidedLabel(shelfDetailLotTitle(_lot, lookups), Qt::AlignLeft, this);
    title->setObjectName(QStringLiteral("lotProductTitle"));
    title->setStyleSheet(QStringLiteral("font-size:15px;font-weight:600;color:#111827;"));
    top->addWidget(title, 1);
    auto* badge = shelfDetailIconText(QString::number(_lot.tagCount()) + QStringLiteral("签"),
                                      QColor(0x4B, 0x55, 0x63), this);
    badge->setObjectName(QStringLiteral("tagCountBadge"));
    top->addWidget(badge);
    auto* more = new QLabel(QStringLiteral("⋯"), this);
    more->setObjectName(QStringLiteral("lotMoreHint"));
    more->setStyleSheet(QStringLiteral("color:#9CA3AF;font-size:16px;"));
    top->addWidget(more);
    column->addLayout(top);

    auto* second = new QHBoxLayout;
    second->setSpacing(8);
    auto* quantity = new QLabel(
        ShelfDetailTexts::lotQuantity(_lot, shelfDetailLookup(lookups.unitName, _lot.unitId)), this);
    quantity->setObjectName(QStringLiteral("lotQuantity"));
    quantity->setStyleSheet(QStringLiteral("font-size:14px;color:#0F766E;font-weight:600;"));
    second->addWidget(quantity, 1);
    const QString meta = ShelfDetailTexts::metaText(_lot);
    if (!meta.isEmpty()) {
        auto* metaLabel = new ShelfDetailElidedLabel(meta, Qt::AlignRight, this);
        metaLabel->setObjectName(QStringLiteral("lotMeta"));
        metaLabel->setStyleSheet(QStringLiteral("font-size:12px;color:#6B7280;"));
        second->addWidget(metaLabel, 1);
    }
    column->addLayout(second);

    if (_lot.tagCount() > 1) {
        auto* box = new QFrame(this);
        box->setObjectName(QStringLiteral("tagDetailBox"));
        box->setStyleSheet(QStringLiteral("#tagDetailBox{background:#F3F5F8;border-radius:6px;}"));
        auto* lines = new QVBoxLayout(box);
        lines->setContentsMargins(8, 4, 8, 4);
        lines->setSpacing(4);
        for (const BizTagVo& tag : _lot.tags)
            lines->addWidget(shelfDetailTagLine(tag, lookups, box));
        column->addWidget(box);
    }
}

QColor MobileShelfTagLotDetailCard::borderColor() const {
    return _matched ? mobileShelfMatchedBlue : mobileShelfLightGrey;
}

double MobileShelfTagLotDetailCard::borderWidth() const {
    return _matched ? 1.2 : 1.0;
}

QColor MobileShelfTagLotDetailCard::accentColor() const {
    return _first ? mobileShelfTeal : mobileShelfDarkBlue();
}

ModalBottomSheetRoute* MobileShelfTagLotDetailCard::showActionSheet() {
    QPointer<MobileShelfTagLotDetailCard> self(this);
    const std::vector<BizTagVo> tags = _lot.tags;
    const auto withTags = [tags](const MobileShelfLotActions::TagsCallback& callback) {
        return [callback, tags] {
            if (callback)
                callback(tags);
        };
    };
    std::vector<std::pair<QString, std::function<void()>>> entries{
        {QStringLiteral("查看节点图"),
         [self] {
             if (self)
                 self->showNodeGraph();
         }},
        {QStringLiteral("出料"), withTags(_actions.onStockOut)},
        {QStringLiteral("领料派工"), withTags(_actions.onDispatch)},
        {QStringLiteral("更改库位"), withTags(_actions.onChangeShelf)},
        {QStringLiteral("重置（清空）"), withTags(_actions.onResetTags)},
    };
    ModalBottomSheetRoute::Builder builder = [entries](ModalBottomSheetRoute& route) {
        return mobileShelfActionSheet(route, entries);
    };
    return new ModalBottomSheetRoute(this, builder, {QColor(Qt::transparent), 1.0});
}

void MobileShelfTagLotDetailCard::showNodeGraph() {
    const QString itemId = _lot.belongItemId ? _lot.belongItemId->trimmed() : QString();
    if (itemId.isEmpty() || !_actions.openNodeGraph)
        return;
    // After the current frame, only while the card lives.
    QTimer::singleShot(
        0, this, [open = _actions.openNodeGraph, itemId, nodeId = _lot.nodeId] { open(itemId, nodeId); });
}

void MobileShelfTagLotDetailCard::mousePressEvent(QMouseEvent* event) {
    // Taken here, so that the sheet does not read the press as a drag.
    event->accept();
}

void MobileShelfTagLotDetailCard::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        showActionSheet();
}

void MobileShelfTagLotDetailCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = borderWidth();
    const QRectF frame = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath outline;
    outline.addRoundedRect(frame, 10, 10);
    painter.fillPath(outline, Qt::white);
    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(QRectF(frame.left(), frame.top(), 4, frame.height()), accentColor());
    painter.restore();
    painter.setPen(QPen(borderColor(), width));
    painter.drawPath(outline);
}

MobileShelfDetailSheet::MobileShelfDetailSheet(const ShelfVo& shelf, QSet<QString> matchedTagKeys,
                                               MobileShelfLotActions actions, ShelfDetailLookups lookups,
                                               QWidget* parent)
    : QWidget(parent)
    , _lots(ShelfTagLotAggregator::aggregate(shelfTagsOf(shelf), shelf.id.value_or(QString()))) {
    setObjectName(QStringLiteral("mobileShelfDetailSheet"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#mobileShelfDetailSheet{background:white;border-top-left-radius:16px;border-top-"
                       "right-radius:16px;}"));
    qint64 tagTotal = 0;
    for (const ShelfTagLotSummary& lot : _lots)
        tagTotal += lot.tagCount();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("mobileShelfDetailScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea,#mobileShelfDetailBody{background:transparent;}"));
    _body = new QWidget;
    _body->setObjectName(QStringLiteral("mobileShelfDetailBody"));
    auto* column = new QVBoxLayout(_body);
    column->setContentsMargins(16, 10, 16, 24);
    column->setSpacing(14);
    column->addWidget(mobileShelfSheetHandle(_body), 0, Qt::AlignHCenter);
    column->addWidget(mobileShelfHero(shelf, qint64(_lots.size()), tagTotal, _body));
    column->addWidget(mobileShelfSectionHeader(qint64(_lots.size()), _body));
    if (_lots.empty()) {
        column->addWidget(mobileShelfEmptyState(_body));
    } else {
        auto* list = new QWidget(_body);
        list->setObjectName(QStringLiteral("shelfTagLotDetailList"));
        auto* cards = new QVBoxLayout(list);
        cards->setContentsMargins(0, 0, 0, 0);
        cards->setSpacing(9);
        for (std::size_t i = 0; i < _lots.size(); ++i) {
            const bool matched = ShelfTagLotFlowLayout::isMatched(_lots[i], matchedTagKeys);
            cards->addWidget(
                new MobileShelfTagLotDetailCard(_lots[i], i == 0, matched, actions, lookups, list));
        }
        column->addWidget(list);
    }
    column->addStretch(1);
    scroll->setWidget(_body);
    outer->addWidget(scroll);
}

QList<MobileShelfTagLotDetailCard*> MobileShelfDetailSheet::cards() const {
    return findChildren<MobileShelfTagLotDetailCard*>();
}

QSize MobileShelfDetailSheet::sizeHint() const {
    // As tall as the content; the bottom sheet caps it at the screen's height.
    return {QWidget::sizeHint().width(), _body->sizeHint().height() + 2};
}
