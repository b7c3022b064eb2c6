#include "components/desktop/product/node/node_card_painter.h"

#include "model/biz/node_vo.h"
#include "model/biz/stock_vo.h"
#include "utils/num_utils.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

QString nodeCardPainterKey(double radius, double blur, const QColor& color) {
    return QString::number(radius) + u'/' + QString::number(blur) + u'/' + QString::number(color.rgba());
}

}  // namespace

const QPixmap& NodeCardShadowCache::shadow(double radius, double blur, const QColor& color) {
    const QString key = nodeCardPainterKey(radius, blur, color);
    auto found = _cache.find(key);
    if (found != _cache.end())
        return *found;
    // A rounded rectangle blurred by stacking fading outlines: the look of a soft shadow.
    const int pad = int(std::ceil(blur));
    const int inner = int(std::ceil(radius)) * 2 + 4;
    const int side = inner + 2 * pad;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const int steps = std::max(1, pad);
        for (int i = steps; i >= 0; --i) {
            const double grow = double(i);
            QColor c = color;
            const double weight = 1.0 - grow / (steps + 1);
            c.setAlphaF(std::min(1.0, color.alphaF() * weight * weight * 2.2));
            p.setBrush(c);
            const QRectF r(pad - grow, pad - grow, inner + 2 * grow, inner + 2 * grow);
            p.drawRoundedRect(r, radius + grow, radius + grow);
        }
    }
    return *_cache.insert(key, QPixmap::fromImage(image));
}

NodeCardContent nodeCardContent(const NodeVo& node, int mode) {
    NodeCardContent c;
    c.typeLabel = NodeEvoCardPolicy::fromName(node.type).label;
    c.name = node.name.value_or(QString());
    if (node.partName && !node.partName->isEmpty())
        c.name += u'-' + *node.partName;
    if (mode == 0) {
        if (const auto* stock = dynamic_cast<const StockVo*>(&node))
            c.detail = QStringLiteral("结存 ") +
                       NumUtils::DecimalToString(stock->stockAmount, 2, QStringLiteral("0")) +
                       QStringLiteral("  不良 ") +
                       NumUtils::DecimalToString(stock->badAmount, 2, QStringLiteral("0"));
    } else if (node.spec && !node.spec->isEmpty()) {
        c.detail = *node.spec;
    }
    return c;
}

NodeEvoEditorCardChips paintNodeCardFrame(QPainter& painter, const QRectF& rect,
                                          const NodeCardFrameLook& look, NodeCardShadowCache* shadows,
                                          const NodeEvoTypeStyle& style, const NodeCardContent* content,
                                          CardLevel level) {
    NodeEvoEditorCardChips editor;
    painter.save();
    const double radius = look.radius;
    if (look.shadow && shadows) {
        const QPixmap& shadow = shadows->shadow(radius, look.shadowBlur, look.shadowColor);
        const int pad = int(std::ceil(look.shadowBlur));
        // Leaves a 2-pixel middle strip for the stretched edges.
        const int corner = pad + int(std::ceil(radius)) + 1;
        const QRectF target = rect.adjusted(-pad, -pad + look.shadowOffset, pad, pad + look.shadowOffset);
        const QMargins margins(corner, corner, corner, corner);
        qDrawBorderPixmap(&painter, target.toRect(), margins, shadow);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(rect, radius, radius);
    painter.fillPath(outline, Qt::white);

    if (content && look.target == NodeCardRenderTarget::table) {
        // A table row: type, name and figures on one line.
        painter.save();
        QFont font = painter.font();
        font.setPixelSize(int(std::max(12.0, rect.height() * 0.36)));
        painter.setFont(font);
        const QRectF line = rect.adjusted(16, 0, -16, 0);
        painter.setPen(style.accent);
        painter.drawText(line, Qt::AlignVCenter | Qt::AlignLeft, content->typeLabel);
        const double labelW = painter.fontMetrics().horizontalAdvance(content->typeLabel) + 16;
        painter.setPen(QColor::fromRgba(0xFF1D2939));
        painter.drawText(QRectF(line.left() + labelW, line.top(), 190 - labelW, line.height()),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(content->name, Qt::ElideRight, int(190 - labelW)));
        painter.setPen(QColor::fromRgba(0xFF667085));
        painter.drawText(line.adjusted(220, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, content->detail);
        painter.restore();
    } else if (content && content->editorCard && content->editorNode) {
        painter.save();
        painter.setClipPath(outline);
        editor = paintNodeEvoEditorCard(painter, rect, *content->editorNode, *content->editorCard);
        painter.restore();
    } else if (content && content->viewCard) {
        painter.save();
        painter.setClipPath(outline);
        paintNodeEvoViewCard(painter, rect, *content->viewCard, content->viewInput, style);
        painter.restore();
    } else if (content) {
        painter.save();
        painter.setClipPath(outline);
        const double scale = cardLevelScale(level);
        const double headerH = std::min(rect.height(), std::max(rect.height() * 0.28, 26.0 * scale));
        const QRectF header(rect.left(), rect.top(), rect.width(), headerH);
        painter.fillRect(header, style.subtleBackground());
        painter.setPen(QPen(QColor::fromRgba(0xFFD4DAE4), 1));
        painter.drawLine(header.bottomLeft(), header.bottomRight());
        QFont font = painter.font();
        font.setPixelSize(int(std::max(10.0, std::min(headerH * 0.5, 16.0 * scale))));
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(style.accent);
        const double pad = 12 * std::min(scale, 2.0);
        const QRectF labelRect = header.adjusted(pad, 0, -pad, 0);
        painter.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft, content->typeLabel);
        const double labelW = painter.fontMetrics().horizontalAdvance(content->typeLabel) + pad;
        painter.setPen(QColor::fromRgba(0xFF1D2939));
        painter.drawText(
            labelRect.adjusted(labelW, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
            painter.fontMetrics().elidedText(content->name, Qt::ElideRight, int(labelRect.width() - labelW)));
        if (!content->detail.isEmpty() && rect.height() - headerH > font.pixelSize() * 1.6) {
            QFont detailFont = font;
            detailFont.setWeight(QFont::Normal);
            detailFont.setPixelSize(int(font.pixelSize() * 0.85));
            painter.setFont(detailFont);
            painter.setPen(QColor::fromRgba(0xFF667085));
            painter.drawText(QRectF(rect.left() + pad, header.bottom() + pad * 0.6, rect.width() - 2 * pad,
                                    rect.height() - headerH - pad),
                             Qt::AlignTop | Qt::AlignLeft, content->detail);
        }
        painter.restore();
    }

    QPen pen(look.borderColor, look.borderWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    switch (look.shape) {
        case NodeCardBorderShape::all: {
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const double half = look.borderWidth / 2;
            const QRectF inner = rect.adjusted(half, half, -half, -half);
            painter.drawRoundedRect(inner, std::max(0.0, radius - half), std::max(0.0, radius - half));
            break;
        }
        case NodeCardBorderShape::dashed: {
            pen.setDashPattern({kPasteDashLength / look.borderWidth, kPasteDashGap / look.borderWidth});
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(outline);
            break;
        }
        case NodeCardBorderShape::tableSides:
            painter.setPen(pen);
            painter.drawLine(rect.topLeft(), rect.bottomLeft());
            painter.drawLine(rect.topRight(), rect.bottomRight());
            painter.drawLine(rect.bottomLeft(), rect.bottomRight());
            break;
    }

    if (look.commonMarkerSide > 0) {
        const QRectF marker(rect.topLeft(), QSizeF(look.commonMarkerSide, look.commonMarkerSide));
        QPainterPath corner;
        corner.moveTo(marker.topLeft() + QPointF(radius, 0));
        corner.lineTo(marker.topRight());
        corner.lineTo(marker.bottomLeft());
        corner.lineTo(marker.topLeft() + QPointF(0, radius));
        corner.quadTo(marker.topLeft(), marker.topLeft() + QPointF(radius, 0));
        painter.fillPath(corner, QColor::fromRgba(0xFFFF8A3D));
        QFont font = painter.font();
        font.setPixelSize(int(look.commonMarkerSide * 0.32));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(marker.topLeft(), marker.size() * 0.55), Qt::AlignCenter,
                         QStringLiteral("通"));
    }
    painter.restore();
    return editor;
}
