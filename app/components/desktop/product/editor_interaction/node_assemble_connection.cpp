#include "components/desktop/product/editor_interaction/node_assemble_connection.h"

#include "model/biz/node_vo.h"
#include "utils/debug_print.h"
#include "utils/errors.h"

#include <QSet>
#include <algorithm>
#include <exception>

namespace {

JsonValue nodeAssembleDecimal(const Decimal& value) {
    return JsonValue(*JsonNumber::fromText(value.toString()));
}

}  // namespace

JsonObject NodeAssembleConnectionRequest::fromGraph(bool remove, const std::optional<QString>& itemMid,
                                                    const NodeVo& source, const NodeVo* target) {
    const std::optional<QString> wanted = remove || !target ? std::nullopt : target->id;
    // The anchor: the first node on the source's chain whose successor is the wanted one
    // (for none: the first without a successor). A loop or a chain ending first: no anchor.
    const NodeVo* anchor = nullptr;
    QSet<const NodeVo*> seen;
    const NodeVo* node = &source;
    while (node && !seen.contains(node)) {
        seen.insert(node);
        const std::shared_ptr<NodeVo> next = node->nextNode.lock();
        if (wanted ? (next && next->id == wanted) : !next) {
            anchor = node;
            break;
        }
        node = next.get();  // the graph's paths keep every node alive
    }
    JsonObject out;
    out.insert(QStringLiteral("itemMid"), itemMid ? JsonValue(*itemMid) : JsonValue());
    out.insert(QStringLiteral("curNodeId"), source.id ? JsonValue(*source.id) : JsonValue());
    out.insert(QStringLiteral("originNodeId"),
               source.nextNodeId ? JsonValue(*source.nextNodeId) : JsonValue());
    out.insert(QStringLiteral("nextNodeId"), wanted ? JsonValue(*wanted) : JsonValue());
    if (anchor)
        out.insert(QStringLiteral("position"), anchor->position ? JsonValue(*anchor->position) : JsonValue());
    const qint64 sourceRow = source.pathIndex.value_or(0);
    const qint64 otherRow =
        anchor ? anchor->pathIndex.value_or(0) : (target ? target->pathIndex.value_or(0) : 0);
    out.insert(QStringLiteral("topOrButtom"), JsonValue(sourceRow < otherRow));
    out.insert(QStringLiteral("number"), nodeAssembleDecimal(source.number));
    out.insert(QStringLiteral("baseNum"), nodeAssembleDecimal(source.baseNum));
    return out;
}

NodeAssembleConnectionPlacement NodeAssembleConnectionLayout::resolve(const QRectF& source,
                                                                      const QRectF& target,
                                                                      const QSizeF& viewport) {
    const double width = viewport.width();
    const double height = viewport.height();
    NodeAssembleConnectionPlacement p;
    p.visible = target.right() > 0 && target.left() < width && target.bottom() > 0 && target.top() < height;
    const double right = target.right() + kGap;
    const double left = target.left() - kGap - kWidth;
    double x = right;
    if (right + kWidth > width - kMargin && left >= kMargin)
        x = left;
    const double edge = source.center().y() >= target.center().y() ? target.bottom() : target.top();
    const double y = edge - kHeight / 2;
    p.left = std::clamp(x, kMargin, std::max(kMargin, width - kMargin - kWidth));
    p.top = std::clamp(y, kMargin, std::max(kMargin, height - kMargin - kHeight));
    return p;
}

QString NodeAssembleConnectionLayout::confirmLabel(const std::optional<QString>& currentTargetId,
                                                   const std::optional<QString>& previewTargetId) {
    if (previewTargetId == currentTargetId)
        return QStringLiteral("取消连接");
    if (!currentTargetId)
        return QStringLiteral("确认连接");
    return QStringLiteral("确认更换连接");
}

std::optional<Decimal> NodeCompositionCount::count(const Decimal& number, const Decimal& baseNum,
                                                   const Decimal& successorUnitQuantity,
                                                   const Decimal& connectUnitQuantity) {
    const Decimal denominator = baseNum * connectUnitQuantity;
    if (denominator.isZero())
        return std::nullopt;
    const Decimal value = number * successorUnitQuantity / denominator;
    return value.hasFiniteExpansion() ? value : value.truncate(4);
}

NodeCompositionCount::Label NodeCompositionCount::label(
    const NodeVo& node, const std::function<Decimal(const std::optional<QString>&)>& unitQuantity,
    const std::function<std::optional<QString>(const std::optional<QString>&)>& unitType,
    const std::function<QString(const QString&)>& unitName) {
    Label out;
    out.connectUnitId = node.connectUnitId.value_or(node.unitId.value_or(QString()));
    out.unitName = unitName ? unitName(out.connectUnitId) : QString();
    try {
        const std::shared_ptr<NodeVo> next = node.nextNode.lock();
        if (next && next->unitId)
            out.successorUnitQuantity = unitQuantity(next->unitId);
        const Decimal connect = unitQuantity(out.connectUnitId);
        out.value = count(node.number, node.baseNum, out.successorUnitQuantity, connect);
    } catch (...) {
        // A broken unit chain: the canvas still draws, the count reads unknown.
        debugPrint(QStringLiteral("composition count: ") + describeError(std::current_exception()));
        out.value.reset();
    }
    out.text = out.value ? out.value->toString() : QStringLiteral("未知");
    const bool weight = unitType && unitType(node.unitId) == QStringLiteral("W");
    out.tooltip = weight ? QStringLiteral("组成数（含损耗）") : QStringLiteral("组成数");
    return out;
}
