#include "components/desktop/product/editor_interaction/node_canvas_mutation.h"

#include "model/biz/node_vo.h"
#include "utils/app_clock.h"

#include <QEasingCurve>
#include <QPointF>
#include <QPromise>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

using NodeCanvasRows = NodeCanvasMutationPlanner::Rows;
using NodeCanvasVisuals = std::vector<NodeCanvasMutationVisual>;
using NodeCanvasRole = NodeCanvasMutationVisualRole;

double nodeCanvasColumn(const NodeVo& node) {
    return double(node.indexInPath.value_or(0));
}

double nodeCanvasRow(const NodeVo& node, qsizetype rowIndex) {
    return double(node.pathIndex.value_or(rowIndex));
}

bool nodeCanvasRepeated(const NodeVo& node) {
    return node.repeated.value_or(false);
}

void nodeCanvasEnter(NodeCanvasVisuals& out, std::shared_ptr<NodeVo> node, double x, double y) {
    out.push_back({std::move(node), x, y + 0.12, x, y, NodeCanvasRole::entering});
}

void nodeCanvasMove(NodeCanvasVisuals& out, std::shared_ptr<NodeVo> node, double x, double y, double toX,
                    double toY) {
    out.push_back({std::move(node), x, y, toX, toY, NodeCanvasRole::moving});
}

// In one row, every shown node from `fromColumn` on moves `amount` columns.
void nodeCanvasMoveRowSuffix(NodeCanvasVisuals& out, const NodeCanvasRows& rows, qsizetype row,
                             double fromColumn, double amount) {
    if (row < 0 || row >= qsizetype(rows.size()))
        return;
    for (const auto& node : rows[size_t(row)]) {
        if (!node || nodeCanvasRepeated(*node))
            continue;
        const double column = nodeCanvasColumn(*node);
        if (column >= fromColumn) {
            const double y = nodeCanvasRow(*node, row);
            nodeCanvasMove(out, node, column, y, column + amount, y);
        }
    }
}

// Rows first..last move `amount` rows, each id once.
void nodeCanvasMoveRows(NodeCanvasVisuals& out, const NodeCanvasRows& rows, int amount, int first, int last) {
    if (amount == 0 || first < 0 || last < first || first >= int(rows.size()))
        return;
    QSet<QString> handled;
    for (int r = first; r <= last && r < int(rows.size()); ++r) {
        for (const auto& node : rows[size_t(r)]) {
            if (!node || nodeCanvasRepeated(*node) || !node->id || handled.contains(*node->id))
                continue;
            handled.insert(*node->id);
            const double x = nodeCanvasColumn(*node);
            const double y = nodeCanvasRow(*node, r);
            nodeCanvasMove(out, node, x, y, x, y + amount);
        }
    }
}

NodeCanvasMutationTransition nodeCanvasTransition(int id, const QString& itemId,
                                                  NodeCanvasVisuals visuals = {}) {
    return NodeCanvasMutationTransition{id, itemId, std::move(visuals)};
}

double nodeCanvasBezier(double t, QPointF c1, QPointF c2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1.0, 1.0));
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

}  // namespace

// ---- NodeTreeRowIndex -------------------------------------------------------------------------

NodeTreeRowIndex::NodeTreeRowIndex(const NodeCanvasRows& rows) {
    for (size_t r = 0; r < rows.size(); ++r) {
        for (const auto& node : rows[r]) {
            if (!node || !node->id)
                continue;
            _rowsById[*node->id].insert(int(r));
            if (node->nextNodeId) {
                QList<QString>& children = _childIdsByNextId[*node->nextNodeId];
                if (!children.contains(*node->id))
                    children.append(*node->id);
            }
        }
    }
}

QList<QString> NodeTreeRowIndex::childIds(const QString& id) const {
    return _childIdsByNextId.value(id);
}

QList<int> NodeTreeRowIndex::subtreeRows(const std::optional<QString>& id) {
    if (!id)
        return {};
    QSet<QString> visiting;
    const QSet<int> rows = collect(*id, visiting);
    QList<int> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QSet<int> NodeTreeRowIndex::collect(const QString& id, QSet<QString>& visiting) {
    const auto memo = _memo.constFind(id);
    if (memo != _memo.cend())
        return *memo;
    QSet<int> rows = _rowsById.value(id);
    // A cycle ends here and is not memoised.
    if (visiting.contains(id))
        return rows;
    visiting.insert(id);
    for (const QString& child : childIds(id))
        rows.unite(collect(child, visiting));
    visiting.remove(id);
    _memo.insert(id, rows);
    return rows;
}

// ---- NodeCanvasMutationPlanner -----------------------------------------------------------------

NodeCanvasMutationTransition NodeCanvasMutationPlanner::creation(const NodeCreationIntent& intent,
                                                                 const QString& itemId, const Rows& rows,
                                                                 const std::shared_ptr<NodeVo>& created,
                                                                 int id) {
    std::shared_ptr<NodeVo> anchor;
    qsizetype anchorRowIndex = 0;
    if (intent.anchorNodeId()) {
        for (size_t r = 0; r < rows.size() && !anchor; ++r) {
            for (const auto& node : rows[r]) {
                if (node && node->id == intent.anchorNodeId() && !nodeCanvasRepeated(*node)) {
                    anchor = node;
                    anchorRowIndex = qsizetype(r);
                    break;
                }
            }
        }
    }
    const double c = anchor ? nodeCanvasColumn(*anchor) : 0;
    const double r = anchor ? nodeCanvasRow(*anchor, anchorRowIndex) : 0;
    const qsizetype rowIndex = anchor ? qsizetype(r) : 0;
    const double count = double(rows.size());
    NodeCanvasVisuals out;
    double x = 0;
    double y = count;
    switch (intent.relation()) {
        case NodeCreationRelation::newPart:
            break;
        case NodeCreationRelation::next:
            x = c + 1;
            y = r;
            if (intent.nextNodeId())
                nodeCanvasMoveRowSuffix(out, rows, rowIndex, c + 1, 1);
            break;
        case NodeCreationRelation::independent:
            x = c + 1;
            y = r;
            break;
        case NodeCreationRelation::branch:
            x = c + 1;
            break;
        case NodeCreationRelation::previous:
            x = c;
            y = r;
            nodeCanvasMoveRowSuffix(out, rows, rowIndex, c, 1);
            break;
    }
    nodeCanvasEnter(out, created, x, y);
    return nodeCanvasTransition(id, itemId, std::move(out));
}

NodeCanvasMutationTransition NodeCanvasMutationPlanner::deletion(bool deep, const QString& itemId,
                                                                 const Rows& rows,
                                                                 const std::shared_ptr<NodeVo>& deleted,
                                                                 int id) {
    if (!deleted)
        return nodeCanvasTransition(id, itemId);
    qsizetype row = -1;
    if (deleted->pathIndex) {
        row = qsizetype(*deleted->pathIndex);
    } else {
        for (size_t r = 0; r < rows.size() && row < 0; ++r) {
            if (std::find(rows[r].begin(), rows[r].end(), deleted) != rows[r].end())
                row = qsizetype(r);
        }
    }
    if (row < 0 || row >= qsizetype(rows.size()))
        return nodeCanvasTransition(id, itemId);
    std::vector<std::shared_ptr<NodeVo>> visible;
    for (const auto& node : rows[size_t(row)]) {
        if (node && !nodeCanvasRepeated(*node))
            visible.push_back(node);
    }
    qsizetype k = -1;
    for (size_t i = 0; i < visible.size(); ++i) {
        if (visible[i] == deleted || (deleted->id && visible[i]->id == deleted->id)) {
            k = qsizetype(i);
            break;
        }
    }
    if (k < 0)
        return nodeCanvasTransition(id, itemId);
    const qsizetype first = deep ? 0 : k;
    const qsizetype spanCount = k - first + 1;
    NodeCanvasVisuals out;
    for (qsizetype i = first; i <= k; ++i) {
        const auto& node = visible[size_t(i)];
        const double x = nodeCanvasColumn(*node);
        const double y = nodeCanvasRow(*node, row);
        out.push_back({node, x, y, x, y, NodeCanvasRole::exiting});
    }
    if (spanCount == qsizetype(visible.size())) {
        for (size_t r = size_t(row) + 1; r < rows.size(); ++r) {
            for (const auto& node : rows[r]) {
                if (!node || nodeCanvasRepeated(*node))
                    continue;
                const double x = nodeCanvasColumn(*node);
                const double y = nodeCanvasRow(*node, qsizetype(r));
                nodeCanvasMove(out, node, x, y, x, y - 1);
            }
        }
    } else {
        for (size_t i = size_t(k) + 1; i < visible.size(); ++i) {
            const auto& node = visible[i];
            const double x = nodeCanvasColumn(*node);
            const double y = nodeCanvasRow(*node, row);
            nodeCanvasMove(out, node, x, y, x - double(spanCount), y);
        }
    }
    return nodeCanvasTransition(id, itemId, std::move(out));
}

NodeCanvasMutationTransition NodeCanvasMutationPlanner::reordering(int direction, const QString& itemId,
                                                                   const Rows& rows, const NodeVo& node,
                                                                   int id) {
    NodeTreeRowIndex index(rows);
    const QList<int> own = index.subtreeRows(node.id);
    if (own.isEmpty() || !node.nextNodeId)
        return nodeCanvasTransition(id, itemId);
    QList<int> sibling;
    for (const QString& other : index.childIds(*node.nextNodeId)) {
        if (other == node.id)
            continue;
        const QList<int> rowsOf = index.subtreeRows(other);
        if (rowsOf.isEmpty())
            continue;
        const bool matches =
            direction > 0 ? rowsOf.first() == own.last() + 1 : rowsOf.last() + 1 == own.first();
        if (matches) {
            sibling = rowsOf;
            break;
        }
    }
    if (sibling.isEmpty())
        return nodeCanvasTransition(id, itemId);
    const int ownSize = own.last() - own.first() + 1;
    const int siblingSize = sibling.last() - sibling.first() + 1;
    const int sign = direction > 0 ? 1 : -1;
    NodeCanvasVisuals out;
    nodeCanvasMoveRows(out, rows, sign * siblingSize, own.first(), own.last());
    nodeCanvasMoveRows(out, rows, -sign * ownSize, sibling.first(), sibling.last());
    return nodeCanvasTransition(id, itemId, std::move(out));
}

NodeCanvasMutationTransition NodeCanvasMutationPlanner::paste(const Rows& sourcePaths, const NodeVo& copied,
                                                              const QString& itemId, const Rows& rows,
                                                              const NodeVo* target,
                                                              bool targetHasRealPredecessor, int id) {
    Rows prefixes;
    for (const auto& path : sourcePaths) {
        auto last = std::find_if(path.rbegin(), path.rend(), [&](const std::shared_ptr<NodeVo>& n) {
            return n && copied.id && n->id == copied.id;
        });
        if (last == path.rend())
            continue;
        prefixes.emplace_back(path.begin(), last.base());
    }
    if (prefixes.empty())
        prefixes.push_back({std::make_shared<NodeVo>(copied)});
    const int rowCount = int(rows.size());
    const int pathCount = int(prefixes.size());
    NodeCanvasVisuals out;
    int base = rowCount;
    double columnStart = 0;
    if (target && targetHasRealPredecessor) {
        NodeTreeRowIndex index(rows);
        const QList<int> sub = index.subtreeRows(target->id);
        base = sub.isEmpty() ? int(target->pathIndex.value_or(rowCount)) + 1 : sub.last() + 1;
        nodeCanvasMoveRows(out, rows, pathCount, base, rowCount - 1);
    } else if (target) {
        base = int(target->pathIndex.value_or(0));
        columnStart = nodeCanvasColumn(*target);
        if (base >= 0 && base < rowCount) {
            for (const auto& node : rows[size_t(base)]) {
                if (!node || nodeCanvasRepeated(*node) || !node->id)
                    continue;
                const double x = nodeCanvasColumn(*node);
                if (x >= columnStart)
                    nodeCanvasMove(out, node, x, nodeCanvasRow(*node, base),
                                   x + double(prefixes.front().size()), nodeCanvasRow(*node, base));
            }
        }
        if (pathCount > 1)
            nodeCanvasMoveRows(out, rows, pathCount - 1, base + 1, rowCount - 1);
    }
    QSet<QString> entered;
    for (int i = 0; i < pathCount; ++i) {
        const auto& prefix = prefixes[size_t(i)];
        for (size_t j = 0; j < prefix.size(); ++j) {
            const auto& node = prefix[j];
            if (!node || !node->id || entered.contains(*node->id))
                continue;
            entered.insert(*node->id);
            nodeCanvasEnter(out, node, columnStart + double(j), double(base + i));
        }
    }
    return nodeCanvasTransition(id, itemId, std::move(out));
}

// ---- NodeCanvasMutationController ---------------------------------------------------------------

NodeCanvasMutationController::NodeCanvasMutationController(AppClock& clock, QObject* parent)
    : QObject(parent), _clock(clock) {}

NodeCanvasMutationController::~NodeCanvasMutationController() {
    for (auto& timer : _timers)
        timer->cancel();
}

NodeCanvasMutationHandle NodeCanvasMutationController::start(
    const std::function<NodeCanvasMutationTransition(int id)>& builder) {
    const int id = ++_sequence;
    _value = builder(id);
    Q_EMIT changed();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    NodeCanvasMutationHandle handle{id, promise->future()};
    // Finished timers are dropped when the next one is made.
    std::erase_if(_timers, [](const std::unique_ptr<AppTimer>& t) { return !t->isActive(); });
    _timers.push_back(
        _clock.singleShot(std::chrono::milliseconds(kDurationMs), [promise] { promise->finish(); }));
    return handle;
}

void NodeCanvasMutationController::complete(int id) {
    if (!_value || _value->id != id)
        return;
    _value.reset();
    Q_EMIT changed();
}

// ---- NodeCanvasMutationFrame ---------------------------------------------------------------------

double NodeCanvasMutationFrame::easeInOutCubic(double p) {
    p = std::clamp(p, 0.0, 1.0);
    return p < 0.5 ? 4 * p * p * p : 1 - std::pow(-2 * p + 2, 3) / 2;
}

NodeCanvasMutationFrame NodeCanvasMutationFrame::at(const NodeCanvasMutationVisual& visual, double t) {
    NodeCanvasMutationFrame f;
    f.column = visual.fromColumn + (visual.toColumn - visual.fromColumn) * t;
    f.row = visual.fromRow + (visual.toRow - visual.fromRow) * t;
    switch (visual.role) {
        case NodeCanvasMutationVisualRole::entering:
            f.opacity = nodeCanvasBezier(t, QPointF(0.0, 0.0), QPointF(0.58, 1.0));
            f.scale = 0.88 + 0.12 * t;
            break;
        case NodeCanvasMutationVisualRole::exiting:
            f.opacity = 1 - nodeCanvasBezier(t, QPointF(0.42, 0.0), QPointF(1.0, 1.0));
            f.scale = 1 - 0.12 * t;
            break;
        case NodeCanvasMutationVisualRole::moving:
            break;
    }
    f.opacity = std::clamp(f.opacity, 0.0, 1.0);
    return f;
}
