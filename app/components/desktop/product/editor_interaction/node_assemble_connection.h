#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

class NodeVo;

// The parameters of "connect_assemble.do", built from the graph and sent unchanged.
class NodeAssembleConnectionRequest {
public:
    // `target` none (or `remove`) removes the source's connection.
    static JsonObject fromGraph(bool remove, const std::optional<QString>& itemMid, const NodeVo& source,
                                const NodeVo* target);
};

struct NodeAssembleConnectionPlacement {
    double left = 0;
    double top = 0;
    bool visible = false;
};

// Where the connection panel sits beside the target card.
class NodeAssembleConnectionLayout {
public:
    static constexpr double kWidth = 236;
    static constexpr double kHeight = 118;
    static constexpr double kGap = 8;
    static constexpr double kMargin = 12;

    // Both rectangles in viewport coordinates.
    static NodeAssembleConnectionPlacement resolve(const QRectF& source, const QRectF& target,
                                                   const QSizeF& viewport);
    // "取消连接", "确认连接" or "确认更换连接".
    static QString confirmLabel(const std::optional<QString>& currentTargetId,
                                const std::optional<QString>& previewTargetId);
};

// How much of the upstream node goes into one unit of its successor.
class NodeCompositionCount {
public:
    // (number × successor unit) ÷ (baseNum × connect unit), exact; an endless expansion is cut
    // to 4 places. None when the denominator is zero.
    static std::optional<Decimal> count(const Decimal& number, const Decimal& baseNum,
                                        const Decimal& successorUnitQuantity,
                                        const Decimal& connectUnitQuantity);

    struct Label {
        // The count's decimal text, "未知" when it cannot be computed.
        QString text;
        QString unitName;
        QString tooltip;
        // What the dialog sends as baseNum.
        Decimal successorUnitQuantity = 1;
        std::optional<Decimal> value;
        QString connectUnitId;
    };
    // The label of the link from `node`; the unit functions may throw on a broken unit chain,
    // which reads as unknown rather than failing the canvas.
    static Label label(const NodeVo& node,
                       const std::function<Decimal(const std::optional<QString>&)>& unitQuantity,
                       const std::function<std::optional<QString>(const std::optional<QString>&)>& unitType,
                       const std::function<QString(const QString&)>& unitName);
};
