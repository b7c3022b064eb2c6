#include "components/desktop/product/node_evo/editor/node_evo_editor_card_painter.h"

#include "components/desktop/product/node/node_card_style.h"
#include "model/biz/node_vo.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QStringList>
#include <algorithm>

namespace {

const QColor nodeEvoEditorCardGrey(0x8A, 0x8F, 0x99);
const QColor nodeEvoEditorCardText(0x1F, 0x23, 0x29);
const QColor nodeEvoEditorCardWarning(0xE8, 0x4D, 0x37);

using NodeEvoEditorCardTips = std::vector<NodeEvoEditorCardTip>;

void nodeEvoEditorCardTip(NodeEvoEditorCardTips& tips, const QRectF& rect, const QString& text,
                          bool rich = false) {
    if (!text.isEmpty() && !rect.isEmpty())
        tips.push_back({rect, text, rich});
}

struct NodeEvoEditorCardMetrics {
    double height, icon, typeLabel, name, serial;
};

NodeEvoEditorCardMetrics nodeEvoEditorCardMetrics(bool vertical, bool compact) {
    if (vertical)
        return compact ? NodeEvoEditorCardMetrics{82, 29, 16, 24, 12}
                       : NodeEvoEditorCardMetrics{56, 20, 12, 17.5, 13};
    return compact ? NodeEvoEditorCardMetrics{90, 27, 15, 22, 12}
                   : NodeEvoEditorCardMetrics{90, 19, 11.5, 17.5, 11};
}

QColor nodeEvoEditorCardTowardWhite(const QColor& color, double share) {
    const auto mix = [share](int c) { return c + qRound((255 - c) * share); };
    return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

QFont nodeEvoEditorCardFont(double pixelSize, bool bold = false) {
    QFont font;
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setBold(bold);
    return font;
}

// One line in rect, elided, or scaled down as a whole (never up) when scale is set.
void nodeEvoEditorCardLine(QPainter& p, const QRectF& rect, const QString& text, const QFont& font,
                           const QColor& color, Qt::Alignment align, bool scale = false) {
    p.save();
    p.setPen(color);
    QFont f = font;
    QFontMetricsF metrics(f);
    const double natural = metrics.horizontalAdvance(text);
    if (scale && natural > rect.width() && natural > 0) {
        f.setPixelSize(std::max(1, int(f.pixelSize() * rect.width() / natural)));
        metrics = QFontMetricsF(f);
    }
    p.setFont(f);
    p.drawText(rect, align | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, rect.width()));
    p.restore();
}

std::optional<QString> nodeEvoEditorCardName(const NodeEvoEditorCardInput& in, const char* dictionary,
                                             const std::optional<QString>& id) {
    if (!id || id->trimmed().isEmpty() || !in.lookup)
        return std::nullopt;
    return in.lookup(QString::fromLatin1(dictionary), id->trimmed());
}

void nodeEvoEditorCardBadge(QPainter& p, const QRectF& box, const NodeVo& node,
                            const NodeEvoEditorCardMetrics& m, const NodeEvoEditorCardInput& in,
                            NodeEvoEditorCardTips& tips) {
    const NodeEvoTypeStyle& style = NodeEvoStyles::fromName(node.type);
    const QString label = NodeEvoCardPolicy::fromName(node.type).label;
    const double total = m.icon + 2 + m.typeLabel * 1.3;
    const QRectF icon(box.left(), box.center().y() - total / 2, box.width(), m.icon);
    nodeEvoEditorCardTip(tips, QRectF(box.left(), icon.top(), box.width(), total), in.typeName);
    const QFont iconFont = nodeEvoEditorCardFont(m.icon);
    if (style.icon != 0 && QFontMetricsF(iconFont).inFontUcs4(style.icon)) {
        nodeEvoEditorCardLine(p, icon, QString::fromUcs4(&style.icon, 1), iconFont, style.accent,
                              Qt::AlignHCenter);
    } else {
        // Without the icon font: a node mark in the type's colour.
        const QRectF mark(icon.center().x() - m.icon * 0.4, icon.center().y() - m.icon * 0.4, m.icon * 0.8,
                          m.icon * 0.8);
        p.save();
        p.setPen(QPen(style.accent, std::max(1.5, m.icon / 12)));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(mark, m.icon * 0.18, m.icon * 0.18);
        p.setPen(Qt::NoPen);
        p.setBrush(style.accent);
        p.drawEllipse(mark.center(), m.icon * 0.14, m.icon * 0.14);
        p.restore();
    }
    nodeEvoEditorCardLine(p, QRectF(box.left(), icon.bottom() + 2, box.width(), m.typeLabel * 1.3), label,
                          nodeEvoEditorCardFont(m.typeLabel), style.accent, Qt::AlignHCenter, true);
}

QString nodeEvoEditorCardPartName(const NodeVo& node, bool compact) {
    const QString part = node.partName.value_or(QString()).trimmed();
    return compact || part.isEmpty() || part == node.name.value_or(QString()) ? QString() : part;
}

void nodeEvoEditorCardIdentity(QPainter& p, const QRectF& row, const NodeVo& node, bool vertical,
                               bool compact, const NodeEvoEditorCardInput& in, NodeEvoEditorCardTips& tips) {
    const NodeEvoEditorCardMetrics m = nodeEvoEditorCardMetrics(vertical, compact);
    const NodeEvoTypeStyle& style = NodeEvoStyles::fromName(node.type);
    const QString name = node.name.value_or(QString());
    const QString part = nodeEvoEditorCardPartName(node, compact);
    const QString serial = formatNodeEvoSerial(node.serialNumber);
    const QFont nameFont = nodeEvoEditorCardFont(m.name, true);
    if (vertical) {
        const QRectF box(row.left(), row.top(), compact ? 54 : 48, row.height());
        p.save();
        p.setPen(style.color3);
        p.setBrush(nodeEvoEditorCardTowardWhite(style.lightest, 0.22));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.restore();
        nodeEvoEditorCardBadge(p, box, node, m, in, tips);
        const QFont serialFont = nodeEvoEditorCardFont(12);
        const double serialWidth = QFontMetricsF(serialFont).horizontalAdvance(serial) + 4;
        const QRectF text(box.right() + 8, row.top(), row.width() - box.width() - 12 - serialWidth,
                          row.height());
        nodeEvoEditorCardLine(p, QRectF(row.right() - serialWidth, row.top(), serialWidth, row.height()),
                              serial, serialFont, nodeEvoEditorCardGrey, Qt::AlignRight);
        if (part.isEmpty()) {
            nodeEvoEditorCardLine(p, text, name, nameFont, nodeEvoEditorCardText, Qt::AlignLeft, compact);
            nodeEvoEditorCardTip(tips, text, name);
        } else {
            const double h = text.height() / 2;
            const QRectF nameRect(text.left(), text.top() + 2, text.width(), h);
            const QRectF partRect(text.left(), text.top() + h - 2, text.width(), h);
            nodeEvoEditorCardLine(p, nameRect, name, nameFont, nodeEvoEditorCardText, Qt::AlignLeft, compact);
            nodeEvoEditorCardLine(p, partRect, part, nodeEvoEditorCardFont(12), nodeEvoEditorCardGrey,
                                  Qt::AlignLeft);
            nodeEvoEditorCardTip(tips, nameRect.adjusted(0, 0, 0, -4), name);
            nodeEvoEditorCardTip(tips, partRect.adjusted(0, 4, 0, 0), part);
        }
        return;
    }
    const double badge = compact ? 54 : 44;
    const QRectF box(row.left() + 6, row.top(), badge, row.height());
    nodeEvoEditorCardBadge(p, box, node, m, in, tips);
    const QRectF column(box.right() + 6, row.top() + 8, row.right() - box.right() - 12, row.height() - 16);
    const double nameHeight = m.name * 1.4;
    const double partHeight = part.isEmpty() ? 0 : 16;
    const double serialHeight = (compact ? 12 : m.serial) * 1.4;
    double y = column.center().y() - (nameHeight + partHeight + serialHeight) / 2;
    nodeEvoEditorCardLine(p, QRectF(column.left(), y, column.width(), nameHeight), name, nameFont,
                          nodeEvoEditorCardText, Qt::AlignLeft, compact);
    nodeEvoEditorCardTip(tips, QRectF(column.left(), y, column.width(), nameHeight), name);
    y += nameHeight;
    if (!part.isEmpty()) {
        nodeEvoEditorCardLine(p, QRectF(column.left(), y, column.width(), partHeight), part,
                              nodeEvoEditorCardFont(12), nodeEvoEditorCardGrey, Qt::AlignLeft);
        nodeEvoEditorCardTip(tips, QRectF(column.left(), y, column.width(), partHeight), part);
        y += partHeight;
    }
    nodeEvoEditorCardLine(p, QRectF(column.left(), y, column.width(), serialHeight), serial,
                          nodeEvoEditorCardFont(compact ? 12 : m.serial), nodeEvoEditorCardGrey,
                          Qt::AlignLeft);
}

void nodeEvoEditorCardArea(QPainter& p, const QRectF& box, const NodeVo& node, bool compact,
                           const NodeEvoEditorCardInput& in, NodeEvoEditorCardTips& tips) {
    const bool missing = node.managedAreaId.value_or(QString()).trimmed().isEmpty();
    const QColor ink = missing ? nodeEvoEditorCardWarning : nodeEvoEditorCardGrey;
    p.save();
    p.setPen(ink);
    p.setBrush(missing ? nodeEvoEditorCardTowardWhite(nodeEvoEditorCardWarning, 0.9)
                       : QColor(0xF7, 0xF8, 0xFA));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.restore();
    const QFont font = nodeEvoEditorCardFont(compact ? 15 : 12);
    const double labelWidth = QFontMetricsF(font).horizontalAdvance(QStringLiteral("辖区")) + 2;
    nodeEvoEditorCardLine(p, QRectF(box.left() + 8, box.top(), labelWidth, box.height()),
                          QStringLiteral("辖区"), font, ink, Qt::AlignLeft);
    const double lineX = box.left() + 14 + labelWidth;
    p.save();
    p.setPen(ink);
    p.drawLine(QPointF(lineX, box.top() + box.height() * 0.3),
               QPointF(lineX, box.bottom() - box.height() * 0.3));
    p.restore();
    const QRectF value(lineX + 6, box.top(), box.right() - lineX - 12, box.height());
    if (missing) {
        nodeEvoEditorCardLine(p, value, QStringLiteral("⚠ 未配置辖区"), font, nodeEvoEditorCardWarning,
                              Qt::AlignLeft, compact);
        nodeEvoEditorCardTip(tips, box, QStringLiteral("未配置辖区"));
    } else {
        const std::optional<QString> name = nodeEvoEditorCardName(in, "managedArea", node.managedAreaId);
        nodeEvoEditorCardLine(p, value, name.value_or(QString()), font, nodeEvoEditorCardText, Qt::AlignLeft,
                              compact);
        nodeEvoEditorCardTip(tips, box, name.value_or(node.managedAreaId->trimmed()));
    }
}

void nodeEvoEditorCardMetadata(QPainter& p, const QRectF& row, const NodeVo& node, bool compact,
                               const NodeEvoEditorCardInput& in, NodeEvoEditorCardTips& tips) {
    const QString unit = nodeEvoEditorCardName(in, "unit", node.unitId).value_or(QStringLiteral("—"));
    const QString weightUnit = nodeEvoEditorCardName(in, "unit", node.singleWeightUnitId).value_or(QString());
    const bool weighed = node.singleWeight && !node.singleWeight->isZero();
    QString text = QStringLiteral("单位 · ") + unit;
    if (weighed)
        text += QStringLiteral("  |  只重 · ") + node.singleWeight->toString() + weightUnit;
    nodeEvoEditorCardLine(p, row, text, nodeEvoEditorCardFont(compact ? 14 : 12), nodeEvoEditorCardGrey,
                          Qt::AlignLeft, compact);
    // Who made the node and when, then the unit and weight in full.
    QString tip = QStringLiteral("创建人 · ") +
                  nodeEvoEditorCardName(in, "user", node.createUserId).value_or(QString()).toHtmlEscaped();
    if (node.createByAi.value_or(false))
        tip += QStringLiteral(" <span style=\"color:#7A5AF8;font-weight:600;\">AI</span>");
    tip += QStringLiteral("<br>") + node.createDate.value_or(QString()).toHtmlEscaped() +
           QStringLiteral("<br>") + QStringLiteral("单位 · ") + unit.toHtmlEscaped();
    if (weighed)
        tip += QStringLiteral("&nbsp;&nbsp;只重 · ") + node.singleWeight->round(4).toString() +
               weightUnit.toHtmlEscaped();
    nodeEvoEditorCardTip(tips, row, tip, true);
}

// The chips that fit into rect, then "+N" for the rest, wrapping with 4 between chips and rows.
NodeEvoEditorConfigPartition nodeEvoEditorCardChipRow(QPainter& p, const QRectF& rect, const NodeVo& node,
                                                      int rowLimit, bool large,
                                                      const NodeEvoEditorCardInput& in,
                                                      NodeEvoEditorCardTips& tips) {
    const QStringList labels =
        nodeEvoEditorConfigLabels(NodeEvoEditorConfigResolver::resolve(node), in.lookup);
    const QFont font = nodeEvoEditorCardFont(large ? 12 : 11);
    const double padX = large ? 9 : 7;
    const double padY = large ? 3 : 2;
    NodeEvoTextWidthCache local;
    NodeEvoTextWidthCache& widths = in.widths ? *in.widths : local;
    NodeEvoEditorConfigPartition partition =
        partitionNodeEvoEditorLabels(labels, rowLimit, font, padX, rect.width(), &widths);
    QStringList chips = partition.shown;
    if (!partition.hidden.isEmpty())
        chips << QStringLiteral("+%1").arg(partition.hidden.size());
    // The "+N" chip explains the hidden labels, one per line.
    QStringList chipTips = partition.shown;
    if (!partition.hidden.isEmpty())
        chipTips << partition.hidden.join(u'\n');
    const double chipHeight = QFontMetricsF(font).height() + 2 * (padY + 1);
    double x = rect.left();
    double y = rect.top();
    p.save();
    p.setFont(font);
    for (qsizetype i = 0; i < chips.size(); ++i) {
        const QString& chip = chips.at(i);
        const double w = std::min(widths.width(chip, font) + 2 * (padX + 1), rect.width());
        if (x > rect.left() && x + w > rect.right()) {
            x = rect.left();
            y += chipHeight + 4;
        }
        const QRectF box(x, y, w, chipHeight);
        p.setPen(QColor(0xDC, 0xDF, 0xE5));
        p.setBrush(QColor(0xF7, 0xF8, 0xFA));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), chipHeight / 2, chipHeight / 2);
        p.setPen(nodeEvoEditorCardGrey);
        p.drawText(box.adjusted(padX + 1, 0, -padX - 1, 0), Qt::AlignCenter,
                   QFontMetricsF(font).elidedText(chip, Qt::ElideRight, box.width() - 2 * (padX + 1)));
        nodeEvoEditorCardTip(tips, box, chipTips.at(i));
        x += w + 4;
    }
    p.restore();
    return partition;
}

void nodeEvoEditorCardMemo(QPainter& p, const QRectF& row, const QString& memo, NodeEvoEditorCardTips& tips) {
    nodeEvoEditorCardLine(p, row, QStringLiteral("✎ 备注 · ") + memo, nodeEvoEditorCardFont(11),
                          nodeEvoEditorCardGrey, Qt::AlignLeft);
    nodeEvoEditorCardTip(tips, row, memo);
}

}  // namespace

const NodeEvoEditorCardTip* NodeEvoEditorCardChips::tipAt(QPointF point) const {
    for (auto it = tips.rbegin(); it != tips.rend(); ++it) {
        if (it->rect.contains(point))
            return &*it;
    }
    return nullptr;
}

std::vector<NodeEvoEditorCardReference> nodeEvoEditorCardReferences(const NodeVo& node) {
    std::vector<NodeEvoEditorCardReference> refs;
    const auto add = [&refs](const QString& dictionary, const std::optional<QString>& id) {
        const QString trimmed = id.value_or(QString()).trimmed();
        if (trimmed.isEmpty())
            return;
        NodeEvoEditorCardReference ref{dictionary, trimmed};
        if (std::find(refs.begin(), refs.end(), ref) == refs.end())
            refs.push_back(std::move(ref));
    };
    for (const NodeEvoEditorConfigItem& item : NodeEvoEditorConfigResolver::resolve(node)) {
        if (const std::optional<QString> dictionary = nodeEvoEditorConfigDictionary(item.kind))
            add(*dictionary, item.value);
    }
    add(QStringLiteral("managedArea"), node.managedAreaId);
    add(QStringLiteral("unit"), node.unitId);
    if (node.singleWeight && !node.singleWeight->isZero())
        add(QStringLiteral("unit"), node.singleWeightUnitId);
    add(QStringLiteral("user"), node.createUserId);
    return refs;
}

NodeEvoEditorCardChips paintNodeEvoEditorCard(QPainter& painter, const QRectF& rect, const NodeVo& node,
                                              const NodeEvoEditorCardInput& in) {
    const bool compact = in.kind == NodeEvoEditorCardKind::compact;
    const QString memo = node.memo.value_or(QString()).trimmed();
    const bool showMemo = !compact && !memo.isEmpty();
    NodeEvoEditorCardChips chips;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QRectF column;
    if (in.vertical) {
        column = rect.adjusted(12, 0, -12, 0);
    } else {
        const QRectF panel(rect.left(), rect.top(), compact ? 166 : 156, rect.height());
        const NodeEvoTypeStyle& style = NodeEvoStyles::fromName(node.type);
        painter.save();
        painter.setClipRect(panel);
        painter.setPen(Qt::NoPen);
        painter.setBrush(nodeEvoEditorCardTowardWhite(style.lightest, 0.68));
        painter.drawRect(panel);
        painter.restore();
        nodeEvoEditorCardIdentity(painter, panel, node, false, compact, in, chips.tips);
        column = QRectF(panel.right() + 12, rect.top(), rect.right() - panel.right() - 24, rect.height());
    }
    const double identity = in.vertical ? nodeEvoEditorCardMetrics(true, compact).height : 0;
    const double area = compact ? 44 : 30;
    const double meta = compact ? 24 : 20;
    const int rowLimit = in.vertical && !showMemo ? 2 : 1;
    const double chipRow = compact ? 0 : (in.vertical ? (showMemo ? 22 : 46) : 20);
    const double memoRow = showMemo ? 16 : 0;
    const double gap = in.vertical ? 6 : 3;
    const int parts = 2 + (identity > 0) + (chipRow > 0) + (memoRow > 0);
    const double total = identity + area + meta + chipRow + memoRow + gap * (parts - 1);
    double y = column.center().y() - total / 2;
    if (identity > 0) {
        nodeEvoEditorCardIdentity(painter, QRectF(column.left(), y, column.width(), identity), node, true,
                                  compact, in, chips.tips);
        y += identity + gap;
    }
    nodeEvoEditorCardArea(painter, QRectF(column.left(), y, column.width(), area), node, compact, in,
                          chips.tips);
    y += area + gap;
    nodeEvoEditorCardMetadata(painter, QRectF(column.left(), y, column.width(), meta), node, compact, in,
                              chips.tips);
    y += meta + gap;
    if (chipRow > 0) {
        chips.rect = QRectF(column.left(), y, column.width(), chipRow);
        chips.partition =
            nodeEvoEditorCardChipRow(painter, chips.rect, node, rowLimit, in.vertical, in, chips.tips);
        y += chipRow + gap;
    }
    if (memoRow > 0)
        nodeEvoEditorCardMemo(painter, QRectF(column.left(), y, column.width(), memoRow), memo, chips.tips);
    painter.restore();
    return chips;
}
