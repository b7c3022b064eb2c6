#include "components/desktop/product/graph/product_graph_geometry.h"

#include "model/biz/node_vo.h"

#include <QMultiHash>
#include <algorithm>
#include <cmath>

namespace {

const QColor kGraphEdgeIdle = QColor::fromRgba(0xFFB8C2D1);
const QColor kGraphEdgeHighlighted = QColor::fromRgba(0xFF475467);
const QColor kGraphEdgeFaded = QColor::fromRgba(0x7AC7D0DD);

bool graphGeometryIsUnreal(const NodeVo& node) {
    return node.nextUnreal == QStringLiteral("Y");
}

qint64 graphRowOf(const NodeVo& node) {
    return node.pathIndex.value_or(0);
}
qint64 graphColumnOf(const NodeVo& node) {
    return node.indexInPath.value_or(0);
}

PaintLine graphLineBetween(const GraphCanvasParams& p, const NodeVo& from, const NodeVo& to,
                           const QColor& color, double stroke, bool bezier = false) {
    return PaintLine::make(color, graphColumnOf(from), graphRowOf(from), p.table, graphColumnOf(to),
                           p.originX, graphRowOf(to), p.size, false, stroke, bezier);
}

}  // namespace

double graphCanvasTopBand(int mode) {
    return (mode != 0 ? 78.0 : 64.0) + 12;
}

GraphCanvasParams graphCanvasParams(int mode, int cardSizeStyle, double zoom, bool summaryShown) {
    GraphCanvasParams p;
    p.mode = mode;
    p.cardSizeStyle = (cardSizeStyle == 0 || cardSizeStyle == 2) ? cardSizeStyle : 1;
    p.size = NodeCardSize::sized(mode, p.cardSizeStyle);
    p.table = p.cardSizeStyle == 2;
    p.summaryShown = summaryShown;
    p.originX = 36 + (summaryShown && p.table ? 220 : 0);
    p.topInset = graphCanvasTopBand(mode) / std::clamp(zoom, 0.1, 2.0);
    return p;
}

QPointF graphCardTopLeft(const GraphCanvasParams& p, qint64 row, qint64 column) {
    const NodeCardSize& s = p.size;
    if (p.table)
        return {p.originX + double(row) * (s.width + s.columnGap), 50 + double(column) * s.height};
    return {36 + double(column) * (s.width + s.columnGap), double(row) * (s.height + s.rowGap)};
}

QRectF graphCardRect(const GraphCanvasParams& p, qint64 row, qint64 column) {
    return {graphCardTopLeft(p, row, column), QSizeF(p.size.width, p.size.height)};
}

QSizeF graphCanvasSize(const GraphCanvasParams& p, qsizetype rowCount, qsizetype longestRow) {
    const NodeCardSize& s = p.size;
    double width = double(p.table ? rowCount : longestRow) * (s.width + s.columnGap);
    if (p.summaryShown && p.table)
        width += 220;
    if (p.summaryShown)
        width += p.table ? 340 : 90;
    const double body =
        p.table ? 50 + double(longestRow) * s.height : double(rowCount) * (s.height + s.rowGap);
    return {width, 60 + body + p.topInset};
}

PaintLine PaintLine::make(const QColor& color, qint64 startColumn, qint64 startRow, bool table,
                          qint64 endColumn, double originX, qint64 endRow, const NodeCardSize& size,
                          bool hiddenPredecessorStub, double strokeWidth, bool useBezier) {
    PaintLine l;
    l.startColumn = startColumn;
    l.startRow = startRow;
    l.endColumn = endColumn;
    l.endRow = endRow;
    l.cardSize = size;
    l.color = color;
    l.strokeWidth = strokeWidth;
    l.useBezier = useBezier;
    l.hiddenPredecessorStub = hiddenPredecessorStub;
    const double w = size.width, h = size.height, g = size.columnGap, v = size.rowGap;
    if (table) {
        l.startX = originX + double(startRow) * (w + g);
        l.startY = 50 + double(startColumn) * h;
        l.endX = originX + double(endRow) * (w + g);
        l.endY = 50 + double(endColumn) * h;
    } else {
        l.startX = 36 + double(startColumn) * (w + g);
        l.startY = double(startRow) * (h + v);
        l.endX = 36 + double(endColumn) * (w + g);
        l.endY = double(endRow) * (h + v);
    }
    return l;
}

std::pair<QPointF, QPointF> graphArrowOffsets(GraphArrow arrow) {
    switch (arrow) {
        case GraphArrow::left:
            return {{-5, 4}, {-5, -4}};
        case GraphArrow::right:
            return {{5, 4}, {5, -4}};
        case GraphArrow::top:
            return {{-5, -4}, {5, -4}};
        case GraphArrow::bottom:
            return {{-5, 4}, {5, 4}};
        case GraphArrow::none:
            break;
    }
    return {};
}

CurvedEdgeShape DirectedCurvedLineStrategy::shape(const PaintLine& l) {
    const qint64 sr = l.startRow, er = l.endRow, sc = l.startColumn, ec = l.endColumn;
    const double w = l.cardSize.width, g = l.cardSize.columnGap, v = l.cardSize.rowGap;
    const double d = double(ec - sc) * (w + g) - w / 2;
    using A = GraphArrow;
    if (l.useBezier)
        return {{er < sr ? l.top() : l.buttom(), l.nleft() - QPointF(d, 0), l.nleft()}, A::left};
    if (sr == er && sc < ec)
        return {{l.right(), l.nleft()}, A::left};
    if (sr < er && sc == ec)
        return {{l.buttom(), l.ntop()}, A::top};
    if (er < sr && sc == ec)
        return {{l.top(), l.nbuttom()}, A::bottom};
    if (sr < er && sc < ec)
        return {{l.right(), l.right() + QPointF(d, 0), l.ntop()}, A::top};
    if (er < sr && sc < ec)
        return {{l.right(), l.right() + QPointF(d, 0), l.nbuttom()}, A::bottom};
    if (sr < er && ec < sc) {
        const QPointF p = l.buttom() + QPointF(0, v / 2);
        return {{l.buttom(), p, p - QPointF(double(sc - ec) * (w + g), 0), l.ntop()}, A::top};
    }
    if (er < sr && ec < sc) {
        const QPointF q = l.top() - QPointF(0, v / 2);
        return {{l.top(), q, q - QPointF(double(sc - ec) * (w + g), 0), l.nbuttom()}, A::bottom};
    }
    return {};
}

QPointF DirectedCurvedLineStrategy::getNumOffset(const PaintLine& l) {
    const qint64 sr = l.startRow, er = l.endRow, sc = l.startColumn, ec = l.endColumn;
    const double g = l.cardSize.columnGap;
    if (l.useBezier)
        return l.nleft() + QPointF(-g, -30);
    if (sr == er && sc < ec)
        return l.right() + QPointF(0, -30);
    if (sr == er && ec < sc)
        return l.left() + QPointF(-g, -20);
    if (sr < er && sc == ec)
        return l.buttom() + QPointF(0, 2);
    if (er < sr && sc == ec)
        return l.top() + QPointF(0, -25);
    if (sc < ec)
        return l.right() + QPointF(0, -30);
    if (sr < er && ec < sc)
        return l.buttom() + QPointF(0, 2);
    if (er < sr && ec < sc)
        return l.top() + QPointF(0, -22);
    return {0, 0};
}

QPointF DirectedCurvedLineStrategy::getLockOffset(const PaintLine& l) {
    const qint64 sr = l.startRow, er = l.endRow, sc = l.startColumn, ec = l.endColumn;
    const double g = l.cardSize.columnGap;
    if (l.useBezier)
        return l.nleft() + QPointF(-g, -30);
    if (sr == er && sc < ec)
        return l.right();
    if (sr == er && ec < sc)
        return l.left() + QPointF(-g, 0);
    if (sr < er && sc == ec)
        return l.buttom() + QPointF(-50, 2);
    if (er < sr && sc == ec)
        return l.top() + QPointF(-50, -25);
    if (sc < ec)
        return l.right();
    if (sr < er && ec < sc)
        return l.buttom() + QPointF(-50, 0);
    if (er < sr && ec < sc)
        return l.top() + QPointF(-50, -22);
    return {0, 0};
}

QPainterPath DirectedCurvedLineStrategy::tensionedPath(const std::vector<QPointF>& pts, double t) {
    QPainterPath path;
    if (pts.size() < 2)
        return path;
    path.moveTo(pts[0]);
    if (pts.size() == 2) {
        path.lineTo(pts[1]);
    } else if (pts.size() == 3) {
        path.cubicTo(pts[0] + t * (pts[1] - pts[0]), pts[2] + t * (pts[1] - pts[2]), pts[2]);
    } else {
        path.cubicTo(pts[0] + t * (pts[1] - pts[0]), pts[3] + t * (pts[2] - pts[3]), pts[3]);
    }
    return path;
}

QPainterPath TableLineDrawStrategy::path(const PaintLine& l, QPointF* tip, GraphArrow* arrow) {
    const QPointF s = l.buttom();
    const bool intoRight = l.startRow >= l.endRow;
    const QPointF e = intoRight ? l.nright() : l.nleft();
    double a = std::abs(e.x() - s.x()) / 2;
    if (intoRight)
        a = -a;
    QPainterPath path;
    path.moveTo(s);
    path.lineTo(s.x(), s.y() + 25);
    path.cubicTo(QPointF(s.x(), s.y() + 25 + 30), QPointF(e.x() - a, e.y()), e);
    if (tip)
        *tip = e;
    if (arrow)
        *arrow = intoRight ? GraphArrow::right : GraphArrow::left;
    return path;
}

QPointF TableLineDrawStrategy::getNumOffset(const PaintLine& l) {
    return l.buttom() + QPointF(-l.cardSize.columnGap / 2, 5);
}

QPointF TableLineDrawStrategy::getLockOffset(const PaintLine& l) {
    return l.buttom() + QPointF(-l.cardSize.columnGap / 2, 25);
}

namespace {

void graphAddChevron(QPainterPath& path, QPointF tip, GraphArrow arrow) {
    if (arrow == GraphArrow::none)
        return;
    const auto [a, b] = graphArrowOffsets(arrow);
    path.moveTo(tip + a);
    path.lineTo(tip);
    path.lineTo(tip + b);
}

}  // namespace

QPainterPath hiddenPredecessorStubPath(const PaintLine& l) {
    const QPointF tip(l.endX - 2, l.endY + l.cardSize.height / 2);
    QPainterPath path;
    path.moveTo(tip.x() - 0.55 * l.cardSize.columnGap, tip.y());
    path.lineTo(tip);
    graphAddChevron(path, tip, GraphArrow::left);
    return path;
}

QPainterPath graphEdgePath(const PaintLine& l, bool table) {
    if (l.hiddenPredecessorStub)
        return hiddenPredecessorStubPath(l);
    QPainterPath path;
    if (table) {
        QPointF tip;
        GraphArrow arrow = GraphArrow::none;
        if (l.locked)
            path.addEllipse(l.buttom(), l.strokeWidth, l.strokeWidth);
        path.addPath(TableLineDrawStrategy::path(l, &tip, &arrow));
        graphAddChevron(path, tip, arrow);
        return path;
    }
    const CurvedEdgeShape shape = DirectedCurvedLineStrategy::shape(l);
    if (shape.points.size() < 2)
        return path;
    if (l.locked)
        path.addEllipse(shape.points.front(), l.strokeWidth, l.strokeWidth);
    path.addPath(DirectedCurvedLineStrategy::tensionedPath(shape.points));
    graphAddChevron(path, shape.points.back(), shape.arrow);
    return path;
}

QString graphEdgeKey(const QString& from, const QString& to) {
    return from + QStringLiteral("->") + to;
}

QSet<QString> collectHighlightedEdges(const std::vector<ItemVo::NodePath>& rows,
                                      const std::shared_ptr<NodeVo>& current) {
    QSet<QString> keys;
    if (!current || !current->id)
        return keys;
    QSet<const NodeVo*> visited;
    std::shared_ptr<NodeVo> node = current;
    while (node && node->id && !visited.contains(node.get())) {
        visited.insert(node.get());
        std::shared_ptr<NodeVo> next = node->nextNode.lock();
        if (!next || !next->id)
            break;
        keys.insert(graphEdgeKey(*node->id, *next->id));
        node = next;
    }
    QMultiHash<QString, QString> bySuccessor;
    for (const auto& row : rows) {
        for (const auto& n : row) {
            if (!n->id)
                continue;
            const auto next = n->nextNode.lock();
            if (next && next->id)
                bySuccessor.insert(*next->id, *n->id);
        }
    }
    QSet<QString> expanded;
    QStringList queue{*current->id};
    while (!queue.isEmpty()) {
        const QString id = queue.takeFirst();
        if (expanded.contains(id))
            continue;
        expanded.insert(id);
        for (auto it = bySuccessor.constFind(id); it != bySuccessor.cend() && it.key() == id; ++it) {
            keys.insert(graphEdgeKey(it.value(), id));
            queue.append(it.value());
        }
    }
    return keys;
}

GraphCanvasModel buildGraphCanvasModel(const GraphCanvasInput& in) {
    GraphCanvasModel model;
    model.params = in.params;
    const GraphCanvasParams& p = in.params;
    const NodeCardSize& s = p.size;
    static const std::vector<ItemVo::NodePath> noRows;
    static const QHash<QString, std::shared_ptr<NodeVo>> noNodes;
    const auto& rows = in.rows ? *in.rows : noRows;
    const auto& nodes = in.nodesById ? *in.nodesById : noNodes;

    if (p.table) {
        for (size_t r = 0; r < rows.size(); ++r)
            model.headerStrips.emplace_back(p.originX + double(r) * (s.width + s.columnGap), 0, s.width, 50);
    }
    const QSet<QString> highlighted = collectHighlightedEdges(rows, in.current);
    const bool hasCurrent = bool(in.current);
    std::shared_ptr<NodeVo> assembleSource;
    if (in.assembleSourceId)
        assembleSource = nodes.value(*in.assembleSourceId);

    for (size_t r = 0; r < rows.size(); ++r) {
        if (!p.table)
            model.rowNumbers.emplace_back(2, double(r) * (s.height + s.rowGap));
        const auto& row = rows[r];
        model.longestRow = std::max(model.longestRow, qsizetype(row.size()));
        for (const auto& node : row) {
            const bool repeated = node->repeated.value_or(false);
            GraphCardPlacement card;
            card.node = node;
            card.rect = graphCardRect(p, graphRowOf(*node), graphColumnOf(*node));
            if (assembleSource) {
                if (!node->assemble) {
                    card.selectable = false;
                    card.maskReason = QStringLiteral("该节点不是组装节点");
                } else if (node->id == assembleSource->id || NodeVo::checkNested(*node, *assembleSource)) {
                    card.selectable = false;
                    card.maskReason = QStringLiteral("连接后会形成循环");
                }
            }
            if (card.selectable && p.mode == 0 && in.nodeTest)
                card.selectable = in.nodeTest(*node);
            card.selected = (in.current && node->id && in.current->id == node->id) ||
                            (in.waiting && node->id && in.waiting->id == node->id);
            card.showOrderControls =
                p.mode != 0 && node->ctrl != 0 && (p.table || (!repeated && card.selectable));
            if (p.table || !repeated)
                model.cards.push_back(card);

            if (node->predecessorHidden && !repeated) {
                model.edges.push_back(PaintLine::make(kGraphEdgeIdle, graphColumnOf(*node), graphRowOf(*node),
                                                      p.table, graphColumnOf(*node), p.originX,
                                                      graphRowOf(*node), s, true, 1.5));
            }

            const auto next = node->nextNode.lock();
            if (!next || graphGeometryIsUnreal(*node))
                continue;
            std::optional<PaintLine> edge;
            if (!repeated) {
                QColor color = kGraphEdgeIdle;
                double stroke = 1.5;
                if (hasCurrent) {
                    const bool on =
                        node->id && next->id && highlighted.contains(graphEdgeKey(*node->id, *next->id));
                    color = on ? kGraphEdgeHighlighted : kGraphEdgeFaded;
                    stroke = on ? 3 : 1;
                }
                edge = graphLineBetween(p, *node, *next, color, stroke);
            } else if (!next->repeated.value_or(false) && node->id && nodes.contains(*node->id)) {
                const auto first = nodes.value(*node->id);
                edge = graphLineBetween(p, *first, *next, hasCurrent ? kGraphEdgeFaded : kGraphEdgeIdle, 1.0,
                                        true);
            }
            if (!edge)
                continue;
            if (p.table && graphRowOf(*node) == graphRowOf(*next)) {
                model.labels.push_back(
                    {node, QPointF(p.originX + double(graphRowOf(*node)) * (s.width + s.columnGap) + s.width,
                                   50 + double(graphColumnOf(*node)) * s.height + s.height - 15)});
                continue;
            }
            model.labels.push_back({node, p.table ? TableLineDrawStrategy::getNumOffset(*edge)
                                                  : DirectedCurvedLineStrategy::getNumOffset(*edge)});
            if (p.mode != 0 && node->locked && next->locked) {
                edge->strokeWidth = 3;
                edge->locked = true;
                model.lockMarks.push_back(p.table ? TableLineDrawStrategy::getLockOffset(*edge)
                                                  : DirectedCurvedLineStrategy::getLockOffset(*edge));
            }
            model.edges.push_back(*edge);
        }
    }

    if (assembleSource && in.assemblePreviewTargetId) {
        if (const auto target = nodes.value(*in.assemblePreviewTargetId)) {
            const bool already = assembleSource->nextNodeId == target->id;
            model.edges.push_back(graphLineBetween(p, *assembleSource, *target,
                                                   QColor::fromRgba(already ? 0xFF2196F3 : 0xFF60ABE4), 2));
        }
    }
    model.canvasSize = graphCanvasSize(p, qsizetype(rows.size()), model.longestRow);
    return model;
}

GraphViewportLimits graphViewportLimits(QSizeF layout, QSizeF visible, QSizeF canvas) {
    GraphViewportLimits l;
    if (canvas.width() > 0 && canvas.height() > 0)
        l.fitRatio = std::clamp(std::min(visible.width() / canvas.width(), layout.height() / canvas.height()),
                                0.1, 1.0);
    l.minZoom = 0.8 * l.fitRatio;
    l.maxZoom = 2.0;
    const double w = layout.width(), h = layout.height();
    l.marginX = (canvas.width() > w ? w / 2 : w - canvas.width() / 2) / l.minZoom;
    l.marginY = (canvas.height() > h ? h / 2 : h - canvas.height() / 2) / l.minZoom;
    return l;
}

CardLevel resolveScaleLevel(double zoom, bool isMobile) {
    const double z = isMobile ? zoom * 1.4 : zoom;
    if (z > 0.9)
        return CardLevel::normal;
    if (z >= 0.6)
        return CardLevel::mid;
    if (z >= 0.35)
        return CardLevel::small;
    return CardLevel::min;
}

double graphWheelZoomFactor(double deltaY) {
    return std::exp(-deltaY / 600.0);
}

double graphZoomOf(const QTransform& t) {
    return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

QTransform graphCenteredTransform(QSizeF viewport, QPointF p, double zoom) {
    const double z = std::clamp(zoom, 0.1, 2.0);
    return QTransform(z, 0, 0, z, viewport.width() / 2 - z * p.x(), viewport.height() / 2 - z * p.y());
}

double graphFitZoom(QSizeF viewport, QSizeF canvas) {
    return std::clamp(0.88 * std::min(viewport.width() / canvas.width(), viewport.height() / canvas.height()),
                      0.1, 2.0);
}

QPointF graphCardCentre(const GraphCanvasParams& p, qint64 row, qint64 column) {
    const QRectF rect = graphCardRect(p, row, column);
    return rect.center() + QPointF(0, p.topInset);
}

QTransform graphClampTransform(const QTransform& t, QSizeF viewport, QSizeF canvas,
                               const GraphViewportLimits& limits) {
    const double z = graphZoomOf(t);
    if (z <= 0)
        return t;
    const QRectF bounds(-limits.marginX, -limits.marginY, canvas.width() + 2 * limits.marginX,
                        canvas.height() + 2 * limits.marginY);
    double dx = t.dx(), dy = t.dy();
    // The viewport in scene units: x from -dx/z, width W/z.
    const double sceneW = viewport.width() / z, sceneH = viewport.height() / z;
    double left = -dx / z, top = -dy / z;
    if (sceneW <= bounds.width())
        left = std::clamp(left, bounds.left(), bounds.right() - sceneW);
    if (sceneH <= bounds.height())
        top = std::clamp(top, bounds.top(), bounds.bottom() - sceneH);
    return QTransform(z, 0, 0, z, -left * z, -top * z);
}
