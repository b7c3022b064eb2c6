#include "components/common/machine_status/shelf_tag_lot_card.h"

#include "components/common/machine_status/floor_plan_text_cache.h"

#include <QAction>
#include <QEnterEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

QColor shelfTagLotCardMarkColor(ShelfTagReconciliationMark mark) {
    switch (mark) {
        case ShelfTagReconciliationMark::conflict:
            return QColor(0xE8, 0xA5, 0xA0);
        case ShelfTagReconciliationMark::uncovered:
            return QColor(0xE5, 0xC4, 0x6A);
        case ShelfTagReconciliationMark::none:
            break;
    }
    return QColor(0x0F, 0x6C, 0xBD);
}

const QColor shelfTagLotCardTeal(0x2D, 0x7F, 0x83);

}  // namespace

QString ShelfTagLotCardLook::accessibleLabel(ShelfTagReconciliationMark mark) {
    switch (mark) {
        case ShelfTagReconciliationMark::conflict:
            return QStringLiteral("标签冲突批次");
        case ShelfTagReconciliationMark::uncovered:
            return QStringLiteral("覆盖不足批次");
        case ShelfTagReconciliationMark::none:
            break;
    }
    return QStringLiteral("库存批次");
}

QString ShelfTagLotCardLook::accessibleHint() {
    return QStringLiteral("按回车或空格选择，再次激活取消选择");
}

QColor ShelfTagLotCardLook::borderColor(const ShelfTagLotCardLook& look) {
    if (look.focused)
        return shelfTagLotCardMarkColor(look.mark);
    if (look.keyboardFocused)
        return look.mark == ShelfTagReconciliationMark::none ? shelfTagLotCardTeal
                                                             : shelfTagLotCardMarkColor(look.mark);
    if (look.matched)
        return QColor(0x4D, 0x8D, 0xFF);
    if (look.hovered) {
        QColor teal = shelfTagLotCardTeal;
        teal.setAlphaF(0.82f);
        return teal;
    }
    return QColor(0xB8, 0xC7, 0xD2);
}

double ShelfTagLotCardLook::borderWidth(const ShelfTagLotCardLook& look) {
    return look.matched || look.focused || look.keyboardFocused ? 1.5 : 0.8;
}

QRectF ShelfTagLotCardLook::menuButtonRect(const QRectF& card) {
    return QRectF(card.right() - 17, card.top() + 1, 16, 16);
}

void paintShelfTagLotCard(QPainter& painter, const QRectF& rect, const ShelfTagLotSummary& lot,
                          const ShelfTagLotCardMetrics& m, const ShelfTagLotCardTexts& texts,
                          const ShelfTagLotCardLook& look, FloorPlanTextCache* textCache) {
    FloorPlanTextCache own;
    FloorPlanTextCache& cache = textCache ? *textCache : own;
    painter.save();
    painter.setOpacity(painter.opacity() * look.opacity);
    painter.setBrush(look.hovered ? QColor(0xF4, 0xFA, 0xFA) : QColor(0xFF, 0xFF, 0xFF));
    painter.setPen(QPen(ShelfTagLotCardLook::borderColor(look), ShelfTagLotCardLook::borderWidth(look)));
    painter.drawRoundedRect(rect, 3, 3);
    const QRectF inner = rect.marginsRemoved(m.padding);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shelfTagLotCardTeal);
    painter.drawRect(QRectF(inner.left(), inner.top(), m.accentWidth, inner.height()));
    const QRectF body(inner.left() + m.accentWidth + m.spacing, inner.top(),
                      inner.width() - m.accentWidth - m.spacing, inner.height());
    const bool showMeta = m.density != ShelfTagLotDensity::compact || (m.showNode && !lot.isPurchase()) ||
                          m.showBatch || m.showTagCount;
    QStringList lines{texts.title, texts.quantity};
    const bool partLine = m.density == ShelfTagLotDensity::comfortable && !texts.part.isEmpty();
    if (partLine)
        lines.append(texts.part);
    if (showMeta && !texts.meta.isEmpty())
        lines.append(texts.meta);
    const double lineHeight = body.height() / static_cast<double>(lines.size());
    const double reserve = look.mark == ShelfTagReconciliationMark::none ? 0 : 58;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRectF lineRect(body.left(), body.top() + lineHeight * static_cast<double>(i), body.width(),
                              lineHeight);
        if (i == 0) {
            painter.setPen(QColor(0x17, 0x32, 0x4D));
            painter.setFont(cache.font(m.titleFontSize, QFont::ExtraBold));
            cache.drawElided(painter, lineRect.adjusted(0, 0, look.showMenuButton ? -17 : 0, 0), lines[i],
                                Qt::AlignLeft | Qt::AlignVCenter);
        } else if (i == 1) {
            painter.setPen(QColor(0x0B, 0x1F, 0x33));
            painter.setFont(cache.font(m.quantityFontSize, QFont::Black));
            QString quantity = lines[i];
            if (m.density == ShelfTagLotDensity::standard && !texts.part.isEmpty())
                quantity += QStringLiteral("  ") + texts.part;
            cache.drawElided(painter, lineRect.adjusted(0, 0, -reserve, 0), quantity,
                                Qt::AlignLeft | Qt::AlignVCenter);
            if (look.mark != ShelfTagReconciliationMark::none) {
                const bool conflict = look.mark == ShelfTagReconciliationMark::conflict;
                const QRectF badge(lineRect.right() - 54, lineRect.center().y() - 7, 54, 14);
                painter.setBrush(conflict ? QColor(0xFD, 0xEC, 0xEA) : QColor(0xFD, 0xF6, 0xDD));
                painter.setPen(QPen(shelfTagLotCardMarkColor(look.mark), 1));
                painter.drawRoundedRect(badge, 2, 2);
                painter.setPen(conflict ? QColor(0x9B, 0x1C, 0x1C) : QColor(0x7A, 0x4E, 0x0B));
                painter.setFont(cache.font(9, QFont::Bold));
                painter.drawText(badge, Qt::AlignCenter,
                                 conflict ? QStringLiteral("标签冲突") : QStringLiteral("覆盖不足"));
            }
        } else {
            painter.setPen(QColor(0x65, 0x7B, 0x8B));
            const bool part = partLine && i == 2;
            painter.setFont(cache.font(part ? m.titleFontSize : m.metaFontSize, QFont::Normal));
            cache.drawElided(
                painter, lineRect, lines[i],
                part ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
        }
    }
    if (look.showMenuButton) {
        painter.setPen(QColor(0x65, 0x7B, 0x8B));
        painter.setFont(cache.font(11, QFont::Bold));
        painter.drawText(ShelfTagLotCardLook::menuButtonRect(rect), Qt::AlignCenter, QStringLiteral("⋯"));
    }
    painter.restore();
}

QMenu* ShelfTagLotMenuActions::buildMenu(const ShelfTagLotSummary& lot, QWidget* parent) const {
    const std::vector<BizTagVo> tags = lot.tags;
    const QString itemId = lot.belongItemId ? lot.belongItemId->trimmed() : QString();
    const std::optional<QString> nodeId = lot.nodeId;
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("shelfLotMenu"));
    const auto add = [menu](const QString& text, std::function<void()> run) {
        QAction* action = menu->addAction(text);
        QObject::connect(action, &QAction::triggered, menu, std::move(run));
    };
    const auto withTags = [tags](const TagsCallback& callback) {
        return [callback, tags] {
            if (callback)
                callback(tags);
        };
    };
    add(QStringLiteral("查看节点图"), [open = openNodeGraph, itemId, nodeId] {
        if (!itemId.isEmpty() && open)
            open(itemId, nodeId);
    });
    add(QStringLiteral("出料"), withTags(onStockOut));
    add(QStringLiteral("领料派工"), withTags(onDispatch));
    add(QStringLiteral("更改库位"), withTags(onChangeShelf));
    add(QStringLiteral("更改标签数量"), withTags(onChangeQuantity));
    add(QStringLiteral("重置（清空）"), withTags(onResetTags));
    return menu;
}

ShelfTagLotCard::ShelfTagLotCard(ShelfTagLotSummary lot, ShelfTagLotCardMetrics metrics, Callbacks callbacks,
                                 QWidget* parent)
    : QWidget(parent), _lot(std::move(lot)), _metrics(metrics), _callbacks(std::move(callbacks)) {
    setObjectName(u"shelf-lot-card-"_qs + _lot.key);
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
    setAccessibleName(ShelfTagLotCardLook::accessibleLabel(ShelfTagReconciliationMark::none));
}

void ShelfTagLotCard::setTextLookup(std::function<QString(const QString&)> itemName,
                                    std::function<QString(const QString&)> unitName) {
    _itemName = std::move(itemName);
    _unitName = std::move(unitName);
    update();
}

QSize ShelfTagLotCard::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(_metrics.cardSize.width())),
                 static_cast<int>(std::ceil(_metrics.cardSize.height())));
}

QMenu* ShelfTagLotCard::openMenu() {
    ShelfTagLotMenuActions actions;
    actions.openNodeGraph = _callbacks.openNodeGraph;
    actions.onStockOut = _callbacks.onStockOut;
    actions.onDispatch = _callbacks.onDispatch;
    actions.onChangeShelf = _callbacks.onChangeShelf;
    actions.onResetTags = _callbacks.onResetTags;
    QMenu* menu = actions.buildMenu(_lot, this);
    menu->popup(mapToGlobal(ShelfTagLotCardLook::menuButtonRect(QRectF(rect())).bottomRight().toPoint()));
    return menu;
}

void ShelfTagLotCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString itemName = _lot.belongItemId && _itemName ? _itemName(*_lot.belongItemId) : QString();
    const QString unitName = _lot.unitId && _unitName ? _unitName(*_lot.unitId) : QString();
    ShelfTagLotCardLook look;
    look.hovered = _hovered;
    look.showMenuButton = true;
    paintShelfTagLotCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _lot, _metrics,
                         ShelfTagLotCardTexts::of(_lot, _metrics, itemName, unitName), look);
}

void ShelfTagLotCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton &&
        ShelfTagLotCardLook::menuButtonRect(QRectF(rect())).contains(event->position())) {
        openMenu();
        return;
    }
    // The owner's drag source sees the press.
    QWidget::mousePressEvent(event);
}

void ShelfTagLotCard::enterEvent(QEnterEvent*) {
    _hovered = true;
    update();
}

void ShelfTagLotCard::leaveEvent(QEvent*) {
    _hovered = false;
    update();
}
