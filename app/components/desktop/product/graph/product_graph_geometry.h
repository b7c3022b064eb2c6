#pragma once

#include "components/desktop/product/node/node_card_style.h"
#include "model/biz/item_vo.h"

#include <QColor>
#include <QHash>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NodeVo;

// Where the canvas places things for one build: the cell size and the content origin.
struct GraphCanvasParams {
    int mode = 0;
    int cardSizeStyle = 1;
    NodeCardSize size;
    bool table = false;
    bool summaryShown = false;
    double originX = 36;
    double topInset = 0;
};

// mode 0 production; style 0 horizontal, 2 table, any other vertical.
GraphCanvasParams graphCanvasParams(int mode, int cardSizeStyle, double zoom, bool summaryShown);
// Screen units at the top of the canvas kept for the bar floating over it (mode 0: production).
double graphCanvasTopBand(int mode);
// The top-left corner of a card cell in content coordinates (below topInset).
QPointF graphCardTopLeft(const GraphCanvasParams& p, qint64 row, qint64 column);
QRectF graphCardRect(const GraphCanvasParams& p, qint64 row, qint64 column);
QSizeF graphCanvasSize(const GraphCanvasParams& p, qsizetype rowCount, qsizetype longestRow);

// ---- edges

enum class GraphArrow { none, left, right, top, bottom };

struct PaintLine {
    qint64 startColumn = 0;
    qint64 startRow = 0;
    qint64 endColumn = 0;
    qint64 endRow = 0;
    double startX = 0;
    double startY = 0;
    double endX = 0;
    double endY = 0;
    NodeCardSize cardSize;
    QColor color;
    double strokeWidth = 2;
    bool useBezier = false;
    bool locked = false;
    bool hiddenPredecessorStub = false;

    static PaintLine make(const QColor& color, qint64 startColumn, qint64 startRow, bool table,
                          qint64 endColumn, double originX, qint64 endRow, const NodeCardSize& size,
                          bool hiddenPredecessorStub = false, double strokeWidth = 2, bool useBezier = false);

    QPointF top() const { return {startX + cardSize.width / 2, startY}; }
    QPointF buttom() const { return {startX + cardSize.width / 2, startY + cardSize.height}; }
    QPointF left() const { return {startX, startY + cardSize.height / 2}; }
    QPointF right() const { return {startX + cardSize.width, startY + cardSize.height / 2}; }
    QPointF ntop() const { return {endX + cardSize.width / 2, endY - 2}; }
    QPointF nbuttom() const { return {endX + cardSize.width / 2, endY + cardSize.height + 2}; }
    QPointF nleft() const { return {endX - 2, endY + cardSize.height / 2}; }
    QPointF nright() const { return {endX + cardSize.width, endY + cardSize.height / 2}; }
};

// The two offsets of a chevron from its tip.
std::pair<QPointF, QPointF> graphArrowOffsets(GraphArrow arrow);

// The control points and arrow of an edge in the card styles; no points: nothing drawn.
struct CurvedEdgeShape {
    std::vector<QPointF> points;
    GraphArrow arrow = GraphArrow::none;
};

class DirectedCurvedLineStrategy {
public:
    static constexpr double kTension = 0.9;
    static CurvedEdgeShape shape(const PaintLine& line);
    static QPointF getNumOffset(const PaintLine& line);
    static QPointF getLockOffset(const PaintLine& line);
    // A line, or one cubic curve pulled towards the inner points by the tension.
    static QPainterPath tensionedPath(const std::vector<QPointF>& points, double tension = kTension);
};

class TableLineDrawStrategy {
public:
    static QPainterPath path(const PaintLine& line, QPointF* tip = nullptr, GraphArrow* arrow = nullptr);
    static QPointF getNumOffset(const PaintLine& line);
    static QPointF getLockOffset(const PaintLine& line);
};

// The path of a hidden-predecessor stub: the line and its chevron.
QPainterPath hiddenPredecessorStubPath(const PaintLine& line);
// The full stroke of one edge (line, chevron, and the ring of a locked edge), in the style.
QPainterPath graphEdgePath(const PaintLine& line, bool table);

QString graphEdgeKey(const QString& from, const QString& to);
// The chain below the current node and the whole tree above it, as edge keys.
QSet<QString> collectHighlightedEdges(const std::vector<ItemVo::NodePath>& rows,
                                      const std::shared_ptr<NodeVo>& current);

// ---- what one build puts on the canvas

struct GraphCardPlacement {
    std::shared_ptr<NodeVo> node;
    QRectF rect;
    bool selected = false;
    bool selectable = true;
    QString maskReason;  // empty: the default text
    bool showOrderControls = false;
};

struct GraphLabelPlacement {
    std::shared_ptr<NodeVo> node;
    QPointF topLeft;  // a box columnGap wide
};

struct GraphCanvasModel {
    GraphCanvasParams params;
    std::vector<GraphCardPlacement> cards;
    std::vector<PaintLine> edges;
    std::vector<GraphLabelPlacement> labels;
    std::vector<QPointF> lockMarks;  // boxes columnGap × rowGap
    std::vector<QRectF> headerStrips;
    // Row number positions (non-table styles), one per row.
    std::vector<QPointF> rowNumbers;
    qsizetype longestRow = 0;
    QSizeF canvasSize;
};

struct GraphCanvasInput {
    const std::vector<ItemVo::NodePath>* rows = nullptr;
    const QHash<QString, std::shared_ptr<NodeVo>>* nodesById = nullptr;
    GraphCanvasParams params;
    std::shared_ptr<NodeVo> current;
    std::shared_ptr<NodeVo> waiting;
    // Production mode's node test, when the view holds one.
    std::function<bool(const NodeVo&)> nodeTest;
    // An assemble connection in progress: its source and the previewed target.
    std::optional<QString> assembleSourceId;
    std::optional<QString> assemblePreviewTargetId;
};

GraphCanvasModel buildGraphCanvasModel(const GraphCanvasInput& input);

// ---- viewport

struct GraphViewportLimits {
    double fitRatio = 1;
    double minZoom = 0.8;
    double maxZoom = 2.0;
    double marginX = 0;  // scene units, left and right
    double marginY = 0;  // scene units, top and bottom
};

GraphViewportLimits graphViewportLimits(QSizeF layout, QSizeF visible, QSizeF canvas);
// The sidebar reserve of the production side panel.
inline constexpr double kGraphSidebarReserve = 340;
CardLevel resolveScaleLevel(double zoom, bool isMobile);
double graphWheelZoomFactor(double deltaY);
double graphZoomOf(const QTransform& t);
// The transformation that shows scene point p at the centre of the viewport at zoom z.
QTransform graphCenteredTransform(QSizeF viewport, QPointF p, double zoom);
double graphFitZoom(QSizeF viewport, QSizeF canvas);
// The scene point at the centre of a card, counting topInset.
QPointF graphCardCentre(const GraphCanvasParams& p, qint64 row, qint64 column);
// Clamps a transformation's translation so the content stays within the limits' margins.
QTransform graphClampTransform(const QTransform& t, QSizeF viewport, QSizeF canvas,
                               const GraphViewportLimits& limits);

inline constexpr double kGraphZoomStep = 0.85;
