#include "components/desktop/product/node_evo/node_evo_view_card_layout.h"

#include "model/biz/node_vo.h"

namespace {

bool nodeEvoViewCardLayoutFilled(const std::optional<QString>& text) {
    return text && !text->trimmed().isEmpty();
}

// Stacks sections down a column from the top; the action row is pinned to the bottom.
class NodeEvoViewCardColumn {
public:
    NodeEvoViewCardColumn(NodeEvoViewCardLayout& layout, double side, double top)
        : _layout(layout), _left(side), _width(layout.cell.width() - 2 * side), _y(top) {}

    void add(const QString& key, double height, double radius = 0) {
        _layout.sections.push_back({key, QRectF(_left, _y, _width, height), radius});
        _y += height;
    }
    void gap(double height) { _y += height; }
    // The action row above a bottom gap, inside the column's bottom spacing.
    void pinActions(double height, double bottomGap, double bottomSpacing) {
        const double bottom = _layout.cell.height() - bottomSpacing;
        _layout.sections.push_back({QStringLiteral("node-evo-actions"),
                                    QRectF(_left, bottom - bottomGap - height, _width, height), 0});
        _layout.sections.push_back({QStringLiteral("node-evo-action-bottom-gap"),
                                    QRectF(_left, bottom - bottomGap, _width, bottomGap), 0});
    }

private:
    NodeEvoViewCardLayout& _layout;
    double _left;
    double _width;
    double _y;
};

}  // namespace

const NodeEvoCardSection* NodeEvoViewCardLayout::find(const QString& key) const {
    for (const NodeEvoCardSection& s : sections)
        if (s.key == key)
            return &s;
    return nullptr;
}

NodeEvoViewCardLayout nodeEvoViewCardLayout(int cardSizeStyle, CardLevel level, std::optional<NodeType> type,
                                            bool smallIdentityHasContent) {
    const NodeEvoCardPolicy policy = NodeEvoCardPolicy::fromType(type);
    NodeEvoViewCardLayout layout;
    const NodeCardSize size = NodeCardSize::sized(0, cardSizeStyle);
    layout.cell = QSizeF(size.width, size.height);
    const bool full = level == CardLevel::normal || level == CardLevel::mid;

    if (cardSizeStyle == 0) {
        const double h = layout.cell.height();
        const double railW = 185;
        const double dataW = full ? 503 : 445;
        const QRectF data(railW, 0, dataW, h);
        const QRectF inner = data.adjusted(13, 11, -13, -11);
        layout.sections.push_back({QStringLiteral("node-evo-identity-rail"), QRectF(0, 0, railW, h), 0});
        layout.sections.push_back({QStringLiteral("node-evo-horizontal-data"), data, 0});
        if (full) {
            layout.card = QStringLiteral("NodeEvoHorizontalMidViewCard");
            const double demandW = 200;
            const QRectF row(inner.left(), inner.top(), inner.width(), 42);
            layout.sections.push_back({QStringLiteral("node-evo-horizontal-task-demand-row"), row, 0});
            layout.sections.push_back({QStringLiteral("node-evo-task-summary"),
                                       QRectF(row.left(), row.top(), row.width() - demandW - 8, row.height()),
                                       10});
            layout.sections.push_back({QStringLiteral("node-evo-demand"),
                                       QRectF(row.right() - demandW, row.top(), demandW, row.height()), 10});
            layout.sections.push_back({QStringLiteral("node-evo-inventory"),
                                       QRectF(inner.left(), row.bottom() + 8, inner.width(), 120), 10});
        } else {
            layout.card = QStringLiteral("NodeEvoHorizontalSmallViewCard");
            const QRectF demand(inner.left(), inner.top(), inner.width(), 48);
            layout.sections.push_back({QStringLiteral("node-evo-demand"), demand, 10});
            layout.sections.push_back({QStringLiteral("node-evo-small-inventory"),
                                       QRectF(inner.left(), demand.bottom() + 8, inner.width(), 114), 10});
        }
        layout.sections.push_back({QStringLiteral("node-evo-horizontal-decision"),
                                   QRectF(data.right(), 0, layout.cell.width() - data.right(), h), 0});
        return layout;
    }

    const bool purchaseDetails = policy.hasPurchaseDetails;
    switch (level) {
        case CardLevel::normal: {
            layout.card = QStringLiteral("NodeEvoNormalViewCard");
            layout.visibleButtons = 4;
            NodeEvoViewCardColumn c(layout, 14, 7);
            c.add(QStringLiteral("node-evo-header"), 52);
            c.gap(6);
            c.add(QStringLiteral("node-evo-identity"), purchaseDetails ? 86 : 62);
            c.gap(6);
            c.add(QStringLiteral("node-evo-inventory"), purchaseDetails ? 92 : 120, 8);
            c.gap(6);
            c.add(QStringLiteral("node-evo-demand"), 42, 8);
            c.gap(6);
            const bool outward = type == NodeType::Purchase || type == NodeType::Outsource;
            c.add(QStringLiteral("node-evo-tasks"), policy.hasProcesses ? 92 : (outward ? 112 : 102), 8);
            if (policy.hasProcesses) {
                c.gap(6);
                c.add(QStringLiteral("node-evo-process"), 36);
            }
            c.pinActions(34, 6, 7);
            break;
        }
        case CardLevel::mid: {
            layout.card = QStringLiteral("NodeEvoMidViewCard");
            layout.visibleButtons = 3;
            NodeEvoViewCardColumn c(layout, 16, 10);
            c.add(QStringLiteral("node-evo-header"), 64);
            c.gap(6);
            c.add(QStringLiteral("node-evo-identity"), purchaseDetails ? 104 : 82);
            c.gap(6);
            c.add(QStringLiteral("node-evo-inventory"), purchaseDetails ? 116 : 145, 10.4);
            c.gap(6);
            c.add(QStringLiteral("node-evo-demand"), 54, 10.4);
            c.gap(6);
            c.add(QStringLiteral("node-evo-task-summary"), 50, 10.4);
            c.pinActions(46, 8, 10);
            break;
        }
        case CardLevel::small: {
            layout.card = QStringLiteral("NodeEvoSmallViewCard");
            layout.visibleButtons = 2;
            NodeEvoViewCardColumn c(layout, 18, 12);
            c.add(QStringLiteral("node-evo-header"), 78);
            c.gap(8);
            if (smallIdentityHasContent) {
                c.add(QStringLiteral("node-evo-small-identity"), 60);
                c.gap(8);
            }
            c.add(QStringLiteral("node-evo-small-inventory"), 148, 16);
            c.gap(8);
            c.add(QStringLiteral("node-evo-demand"), 70, 16);
            c.pinActions(58, 8, 12);
            break;
        }
        case CardLevel::min: {
            layout.card = QStringLiteral("NodeEvoMinViewCard");
            NodeEvoViewCardColumn c(layout, 24, 40);
            c.add(QStringLiteral("node-evo-min-type"), 132);
            c.add(QStringLiteral("node-evo-min-name"), 132);
            c.add(QStringLiteral("node-evo-min-divider"), 24);
            c.add(QStringLiteral("node-evo-min-stock"), 132);
            layout.sections.push_back(
                {QStringLiteral("node-evo-min-overflow"), QRectF(layout.cell.width() - 80, 0, 80, 80), 0});
            break;
        }
    }
    return layout;
}

bool nodeEvoSmallIdentityHasContent(const NodeVo& node, std::optional<NodeType> successorType) {
    if (nodeEvoViewCardLayoutFilled(node.partName) || nodeEvoViewCardLayoutFilled(node.managedAreaId) ||
        nodeEvoViewCardLayoutFilled(node.unitId))
        return true;
    return successorType == NodeType::Assemble;
}
