#include "pages/desktop/machine_status/views/desktop_shelf_detail_flyout.h"

#include "components/common/machine_status/machine_status_global_query_matcher.h"
#include "components/common/machine_status/shelf_detail_rules.h"
#include "components/common/tag/biz_tag_status_presentation.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "model/basic/local/shelf_vo.h"

#include <QEnterEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor shelfDetailAccentTeal(0x2D, 0x7F, 0x83);
const QColor shelfDetailMutedBlue(0x3A, 0x4A, 0x6B);
const QColor shelfDetailMatchedBlue(0x4D, 0x8D, 0xFF);
const QColor shelfDetailGrey(0xD5, 0xD9, 0xE0);
constexpr int shelfDetailWidth = 960;
constexpr int shelfDetailMaxHeight = 640;

}  // namespace

ShelfDetailElidedLabel::ShelfDetailElidedLabel(QString text, Qt::Alignment alignment, QWidget* parent)
    : QLabel(parent), _full(std::move(text)) {
    setAlignment(alignment | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(_full);
    setText(_full);
}

QSize ShelfDetailElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(_full) + 2, QLabel::sizeHint().height()};
}

void ShelfDetailElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    setText(fontMetrics().elidedText(_full, Qt::ElideRight, width()));
}

QPixmap shelfDetailTagIcon(const QColor& color, int size) {
    const qreal ratio = 2;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPainterPath tag;
    tag.moveTo(s * 0.1, s * 0.2);
    tag.lineTo(s * 0.55, s * 0.2);
    tag.lineTo(s * 0.92, s * 0.5);
    tag.lineTo(s * 0.55, s * 0.8);
    tag.lineTo(s * 0.1, s * 0.8);
    tag.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(s * 0.3, s * 0.5), s * 0.08, s * 0.08);
    painter.fillPath(tag.subtracted(hole), color);
    return pixmap;
}

QWidget* shelfDetailIconText(const QString& text, const QColor& color, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    auto* icon = new QLabel(box);
    icon->setPixmap(shelfDetailTagIcon(color, 13));
    auto* label = new QLabel(text, box);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(color.name()));
    row->addWidget(icon);
    row->addWidget(label);
    row->addStretch(1);
    return box;
}

QString shelfDetailLookup(const std::function<QString(const QString&)>& lookup,
                          const std::optional<QString>& id) {
    const QString key = id ? id->trimmed() : QString();
    return key.isEmpty() || !lookup ? QString() : lookup(key);
}

QWidget* shelfDetailTagLine(const BizTagVo& tag, const ShelfDetailLookups& lookups, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("tagLine"));
    auto* column = new QVBoxLayout(line);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(2);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    auto* code = new ShelfDetailElidedLabel(ShelfDetailTexts::tagCode(tag), Qt::AlignLeft, line);
    code->setObjectName(QStringLiteral("tagCode"));
    code->setStyleSheet(QStringLiteral("font-size:12px;font-weight:600;color:#1F2937;"));
    auto* quantity = new ShelfDetailElidedLabel(
        ShelfDetailTexts::tagQuantity(tag, shelfDetailLookup(lookups.unitName, tag.unitId)), Qt::AlignLeft,
        line);
    quantity->setObjectName(QStringLiteral("tagQuantity"));
    quantity->setStyleSheet(QStringLiteral("font-size:12px;color:#374151;"));
    auto* badge = new BizTagStatusBadge(tag.tagStatusType, 10, QMargins(6, 1, 6, 1), 3, line);
    first->addWidget(code, 2);
    first->addWidget(quantity, 1);
    first->addWidget(badge, 0);
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(4);
    const QString userName = shelfDetailLookup(lookups.userName, tag.lastOperationUserId());
    auto* caption = new QLabel(QStringLiteral("最后操作："), line);
    auto* user =
        new ShelfDetailElidedLabel(userName.isEmpty() ? QStringLiteral("-") : userName, Qt::AlignLeft, line);
    user->setObjectName(QStringLiteral("tagOperationUser"));
    auto* date = new QLabel(tag.lastOperationDate().value_or(QStringLiteral("-")), line);
    date->setObjectName(QStringLiteral("tagOperationDate"));
    for (QLabel* label : {static_cast<QLabel*>(caption), static_cast<QLabel*>(user), date})
        label->setStyleSheet(QStringLiteral("font-size:11px;color:#6B7280;"));
    second->addWidget(caption);
    second->addWidget(user, 1);
    second->addWidget(date);
    column->addLayout(second);
    return line;
}

QString shelfDetailLotTitle(const ShelfTagLotSummary& lot, const ShelfDetailLookups& lookups) {
    QString title = lot.purchaseProductName().value_or(QString());
    if (title.isEmpty()) {
        title = shelfDetailLookup(lookups.itemName, lot.belongItemId);
        if (title.isEmpty())
            title = QStringLiteral("未知产品");
    }
    // The part comes last, so the ellipsis takes it first.
    const QString part = ShelfDetailTexts::partSuffix(lot);
    return part.isEmpty() ? title : title + u' ' + part;
}

DesktopShelfTagLotDetailCard::DesktopShelfTagLotDetailCard(ShelfTagLotSummary lot, bool first, bool matched,
                                                           ShelfTagLotMenuActions actions,
                                                           const ShelfDetailLookups& lookups, QWidget* parent)
    : QWidget(parent), _lot(std::move(lot)), _first(first), _matched(matched), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("shelfTagLotDetailCard"));
    setAttribute(Qt::WA_Hover);
    _control = new WorkspaceControlState(this, [this] { closeMenu(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 10, 10);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    auto* titleLabel = new ShelfDetailElidedLabel(shelfDetailLotTitle(_lot, lookups), Qt::AlignLeft, this);
    titleLabel->setObjectName(QStringLiteral("lotProductTitle"));
    titleLabel->setStyleSheet(QStringLiteral("font-size:14px;font-weight:600;color:#111827;"));
    top->addWidget(titleLabel, 1);
    auto* badge = shelfDetailIconText(QString::number(_lot.tagCount()) + QStringLiteral("签"),
                                      QColor(0x4B, 0x55, 0x63), this);
    badge->setObjectName(QStringLiteral("tagCountBadge"));
    top->addWidget(badge);
    _menuButton = new QToolButton(this);
    _menuButton->setObjectName(QStringLiteral("lotMenuButton"));
    _menuButton->setText(QStringLiteral("⋯"));
    _menuButton->setAutoRaise(true);
    _menuButton->setCursor(Qt::PointingHandCursor);
    _menuButton->setGraphicsEffect(new QGraphicsOpacityEffect(_menuButton));
    connect(_menuButton, &QToolButton::clicked, this, [this] { openMenu(); });
    top->addWidget(_menuButton);
    column->addLayout(top);

    auto* second = new QHBoxLayout;
    second->setSpacing(8);
    auto* quantity = new QLabel(
        ShelfDetailTexts::lotQuantity(_lot, shelfDetailLookup(lookups.unitName, _lot.unitId)), this);
    quantity->setObjectName(QStringLiteral("lotQuantity"));
    quantity->setStyleSheet(QStringLiteral("font-size:13px;color:#0F766E;font-weight:600;"));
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
        auto* header = shelfDetailIconText(QStringLiteral("标签明细"), QColor(0x6B, 0x72, 0x80), this);
        header->setObjectName(QStringLiteral("tagDetailHeader"));
        column->addWidget(header);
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
    column->addStretch(1);
    setHovered(false);
}

QColor DesktopShelfTagLotDetailCard::borderColor() const {
    if (_matched)
        return shelfDetailMatchedBlue;
    return _hovered ? shelfDetailAccentTeal : shelfDetailGrey;
}

double DesktopShelfTagLotDetailCard::borderWidth() const {
    return _matched ? 1.2 : 0.8;
}

QMenu* DesktopShelfTagLotDetailCard::openedMenu() const {
    return _menu;
}

QMenu* DesktopShelfTagLotDetailCard::openMenu() {
    if (!_control->controlInteractive())
        return nullptr;
    closeMenu();
    _menu = _actions.buildMenu(_lot, this);
    _menu->popup(_menuButton->mapToGlobal(QPoint(_menuButton->width(), _menuButton->height())));
    return _menu;
}

void DesktopShelfTagLotDetailCard::closeMenu() {
    if (_menu)
        _menu->close();
}

void DesktopShelfTagLotDetailCard::setHovered(bool hovered) {
    _hovered = hovered;
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(_menuButton->graphicsEffect()))
        effect->setOpacity(hovered ? 1.0 : 0.55);
    update();
}

void DesktopShelfTagLotDetailCard::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void DesktopShelfTagLotDetailCard::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(false);
}

void DesktopShelfTagLotDetailCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = borderWidth();
    const QRectF frame = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath outline;
    outline.addRoundedRect(frame, 8, 8);
    painter.fillPath(outline, _hovered ? QColor(0xF2, 0xF8, 0xF8) : QColor(Qt::white));
    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(QRectF(frame.left(), frame.top(), 4, frame.height()),
                     _first ? shelfDetailAccentTeal : shelfDetailMutedBlue);
    painter.restore();
    painter.setPen(QPen(borderColor(), width));
    painter.drawPath(outline);
}

DesktopShelfDetailFlyout::DesktopShelfDetailFlyout(const ShelfVo& shelf, QSet<QString> matchedTagKeys,
                                                   ShelfTagLotMenuActions actions, ShelfDetailLookups lookups,
                                                   QWidget* parent)
    : QWidget(parent)
    , _lots(ShelfTagLotAggregator::aggregate(shelfTagsOf(shelf), shelf.id.value_or(QString()))) {
    setObjectName(QStringLiteral("desktopShelfDetailFlyout"));
    setFixedWidth(shelfDetailWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    qint64 tagTotal = 0;
    for (const ShelfTagLotSummary& lot : _lots)
        tagTotal += lot.tagCount();
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("shelfSummaryHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* title = new ShelfDetailElidedLabel(ShelfDetailTexts::shelfTitle(shelf), Qt::AlignLeft, header);
    title->setObjectName(QStringLiteral("shelfTitle"));
    title->setStyleSheet(QStringLiteral("font-size:16px;font-weight:600;color:#111827;"));
    auto* counter =
        new QLabel(ShelfDetailTexts::headerCounter(static_cast<qint64>(_lots.size()), tagTotal), header);
    counter->setObjectName(QStringLiteral("shelfCounter"));
    counter->setStyleSheet(QStringLiteral("font-size:13px;color:#4B5563;"));
    headerRow->addWidget(title, 1);
    headerRow->addWidget(counter);
    column->addWidget(header);

    if (_lots.empty()) {
        auto* empty = new QFrame(this);
        empty->setObjectName(QStringLiteral("emptyTagState"));
        empty->setStyleSheet(QStringLiteral(
            "#emptyTagState{border:1px dashed #D5D9E0;border-radius:8px;background:#FAFBFC;}"));
        empty->setMinimumHeight(120);
        auto* box = new QVBoxLayout(empty);
        auto* icon = new QLabel(empty);
        icon->setPixmap(shelfDetailTagIcon(QColor(0x9C, 0xA3, 0xAF), 28));
        icon->setAlignment(Qt::AlignCenter);
        auto* text = new QLabel(QStringLiteral("暂无物料标签"), empty);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color:#9CA3AF;"));
        box->addStretch(1);
        box->addWidget(icon);
        box->addWidget(text);
        box->addStretch(1);
        column->addWidget(empty);
        return;
    }

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("shelfTagLotDetailList"));
    auto* grid = new QGridLayout(list);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (std::size_t i = 0; i < _lots.size(); ++i) {
        const bool matched = ShelfTagLotFlowLayout::isMatched(_lots[i], matchedTagKeys);
        auto* card = new DesktopShelfTagLotDetailCard(_lots[i], i == 0, matched, actions, lookups, list);
        grid->addWidget(card, static_cast<int>(i / 2), static_cast<int>(i % 2), Qt::AlignTop);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("shelfTagLotScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    list->setFixedWidth(shelfDetailWidth - scroll->verticalScrollBar()->sizeHint().width());
    const int headerHeight = header->sizeHint().height() + column->spacing();
    scroll->setFixedHeight(std::min(list->sizeHint().height(), shelfDetailMaxHeight - headerHeight));
    column->addWidget(scroll);
}

QList<DesktopShelfTagLotDetailCard*> DesktopShelfDetailFlyout::cards() const {
    return findChildren<DesktopShelfTagLotDetailCard*>();
}
