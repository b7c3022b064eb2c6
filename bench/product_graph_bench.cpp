// The product graph's frame on a generated 2,000-node product as the server sends it:
// projection, placement, highlight set and edge list, then every edge and card frame
// painted scaled into a 1904 × 1072 image; against one QPainter drawing the same frames
// and edge paths from precomputed geometry.

#include "bench_size.h"
#include "components/desktop/product/graph/org_chart_painter.h"
#include "components/desktop/product/graph/product_graph_geometry.h"
#include "components/desktop/product/node/node_card_painter.h"
#include "components/desktop/product/state/editor_graph_projection.h"
#include "demo_product_graphs.h"
#include "model/biz/node_vo.h"
#include "model/biz/stock_vo.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace {

struct ProductGraphBenchData {
    std::vector<ItemVo::NodePath> paths;

    ProductGraphBenchData() {
        const DemoProductGraph product = demoLargeProductGraph(benchRecords(2000));
        for (const auto& path : product.paths) {
            ItemVo::NodePath nodes;
            for (const JsonObject& node : path)
                nodes.push_back(std::make_shared<StockVo>(StockVo::fromJson(JsonValue(node))));
            paths.push_back(std::move(nodes));
        }
    }
};

const ProductGraphBenchData& productGraphBenchData() {
    static const ProductGraphBenchData data;
    return data;
}

const QSize kProductGraphBenchFrame(1904, 1072);

struct ProductGraphBenchFrame {
    EditorGraphProjection projection;
    GraphCanvasModel model;
};

GraphCanvasModel productGraphBenchModel(const EditorGraphProjection& projection,
                                        const std::shared_ptr<NodeVo>& current) {
    GraphCanvasInput input;
    input.rows = &projection.visiblePaths;
    input.nodesById = &projection.nodesById;
    input.params = graphCanvasParams(0, 1, 0.1, false);
    input.current = current;
    return buildGraphCanvasModel(input);
}

void productGraphBenchPaint(QImage& image, const GraphCanvasModel& model, NodeCardShadowCache& shadows) {
    image.fill(QColor::fromRgba(0xFFF5F7FA));
    QPainter painter(&image);
    const double zoom = graphFitZoom(QSizeF(kProductGraphBenchFrame), model.canvasSize);
    painter.scale(zoom, zoom);
    painter.translate(0, model.params.topInset);
    paintGraphEdges(painter, model.edges, model.params.table);
    const CardLevel level = resolveScaleLevel(zoom, false);
    for (const GraphCardPlacement& card : model.cards) {
        NodeCardFrameInput in;
        in.mode = model.params.mode;
        in.cardSizeStyle = model.params.cardSizeStyle;
        in.level = level;
        in.nodeType = card.node->type;
        in.selected = card.selected;
        in.locked = card.node->locked;
        paintNodeCardFrame(painter, card.rect, nodeCardFrameLook(in), &shadows,
                           NodeEvoStyles::fromName(in.nodeType));
    }
}

std::shared_ptr<NodeVo> productGraphBenchPick(const EditorGraphProjection& projection, size_t row) {
    const auto& rows = projection.visiblePaths;
    const auto& path = rows[std::min(row, rows.size() - 1)];
    return path[path.size() / 2];
}

void BM_ProductGraphFrame(benchmark::State& state) {
    const auto& data = productGraphBenchData();
    QImage image(kProductGraphBenchFrame, QImage::Format_ARGB32_Premultiplied);
    NodeCardShadowCache shadows;
    size_t cards = 0, edges = 0;
    for (auto _ : state) {
        EditorGraphProjection projection = buildEditorGraphProjection(data.paths);
        applyGraphLayout(data.paths, projection, 0);
        const GraphCanvasModel model =
            productGraphBenchModel(projection, productGraphBenchPick(projection, 40));
        productGraphBenchPaint(image, model, shadows);
        cards = model.cards.size();
        edges = model.edges.size();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cards"] = double(cards);
    state.counters["edges"] = double(edges);
}
BENCHMARK(BM_ProductGraphFrame)->Unit(benchmark::kMillisecond);

double productGraphBareMs(const GraphCanvasModel& model);

// Mean time per iteration over one bare frame (the counter divides the total time by it).
benchmark::Counter productGraphRatioToBare(const benchmark::State& state, double bareMs) {
    return benchmark::Counter(double(state.iterations()) * bareMs / 1000.0,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A frame at zoom 0.5 with the view cards' sections painted in every visible card.
void BM_ProductGraphFrameCards(benchmark::State& state) {
    const auto& data = productGraphBenchData();
    EditorGraphProjection projection = buildEditorGraphProjection(data.paths);
    applyGraphLayout(data.paths, projection, 0);
    const GraphCanvasModel model = productGraphBenchModel(projection, productGraphBenchPick(projection, 40));
    QImage image(kProductGraphBenchFrame, QImage::Format_ARGB32_Premultiplied);
    NodeCardShadowCache shadows;
    const double zoom = 0.5;
    const CardLevel level = resolveScaleLevel(zoom, false);
    const QRectF visible(QPointF(0, 0), QSizeF(kProductGraphBenchFrame) / zoom);
    size_t painted = 0;
    for (auto _ : state) {
        image.fill(QColor::fromRgba(0xFFF5F7FA));
        QPainter painter(&image);
        painter.scale(zoom, zoom);
        painter.translate(0, model.params.topInset);
        painted = 0;
        for (const GraphCardPlacement& card : model.cards) {
            if (!visible.intersects(card.rect))
                continue;
            NodeCardFrameInput in;
            in.mode = 0;
            in.cardSizeStyle = 1;
            in.level = level;
            in.nodeType = card.node->type;
            NodeCardContent content = nodeCardContent(*card.node, 0);
            const std::optional<NodeType> type =
                card.node->type ? NodeTypes::byName(*card.node->type) : std::nullopt;
            content.viewCard = nodeEvoViewCardLayout(1, level, type, true);
            content.viewInput.node = card.node.get();
            paintNodeCardFrame(painter, card.rect, nodeCardFrameLook(in), &shadows, NodeEvoStyles::of(type),
                               &content, level);
            ++painted;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cards"] = double(painted);
    state.counters["ratio_to_bare"] = productGraphRatioToBare(state, productGraphBareMs(model));
}
BENCHMARK(BM_ProductGraphFrameCards)->Unit(benchmark::kMillisecond);

void BM_ProductGraphSelectionChange(benchmark::State& state) {
    const auto& data = productGraphBenchData();
    EditorGraphProjection projection = buildEditorGraphProjection(data.paths);
    applyGraphLayout(data.paths, projection, 0);
    QImage image(kProductGraphBenchFrame, QImage::Format_ARGB32_Premultiplied);
    NodeCardShadowCache shadows;
    size_t row = 0;
    for (auto _ : state) {
        const GraphCanvasModel model =
            productGraphBenchModel(projection, productGraphBenchPick(projection, row++ % 97));
        productGraphBenchPaint(image, model, shadows);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ProductGraphSelectionChange)->Unit(benchmark::kMillisecond);

// The same frames and edge paths as the real frame, drawn from precomputed geometry.
struct ProductGraphBareFrame {
    std::vector<std::pair<QPainterPath, QPen>> paths;
    std::vector<std::pair<QRectF, QPen>> frames;
    double zoom = 1;
    double radius = 0;
    double topInset = 0;

    explicit ProductGraphBareFrame(const GraphCanvasModel& model) {
        for (const PaintLine& edge : model.edges) {
            QPen pen(edge.color, edge.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            paths.emplace_back(graphEdgePath(edge, false), pen);
        }
        zoom = graphFitZoom(QSizeF(kProductGraphBenchFrame), model.canvasSize);
        const CardLevel level = resolveScaleLevel(zoom, false);
        for (const GraphCardPlacement& card : model.cards) {
            const NodeEvoCardFrameStyle style =
                NodeEvoStyles::fromName(card.node->type)
                    .frameStyleFor(card.selected ? NodeEvoCardFrameState::selected
                                                 : NodeEvoCardFrameState::normal);
            frames.emplace_back(card.rect, QPen(style.color, style.width * cardLevelScale(level)));
        }
        radius = nodeCardCornerRadius(0, 1, level);
        topInset = model.params.topInset;
    }

    void paint(QImage& image) const {
        image.fill(QColor::fromRgba(0xFFF5F7FA));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(zoom, zoom);
        painter.translate(0, topInset);
        painter.setBrush(Qt::NoBrush);
        for (const auto& [path, pen] : paths) {
            painter.setPen(pen);
            painter.drawPath(path);
        }
        painter.setBrush(Qt::white);
        for (const auto& [rect, pen] : frames) {
            painter.setPen(pen);
            painter.drawRoundedRect(rect, radius, radius);
        }
    }
};

void BM_BarePaint2000(benchmark::State& state) {
    const auto& data = productGraphBenchData();
    EditorGraphProjection projection = buildEditorGraphProjection(data.paths);
    applyGraphLayout(data.paths, projection, 0);
    const GraphCanvasModel model = productGraphBenchModel(projection, productGraphBenchPick(projection, 40));
    const ProductGraphBareFrame bare(model);
    QImage image(kProductGraphBenchFrame, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        bare.paint(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BarePaint2000)->Unit(benchmark::kMillisecond);

// Milliseconds of one bare frame, for the ratios the card benchmarks report.
double productGraphBareMs(const GraphCanvasModel& model) {
    const ProductGraphBareFrame bare(model);
    QImage image(kProductGraphBenchFrame, QImage::Format_ARGB32_Premultiplied);
    bare.paint(image);  // warm-up
    QElapsedTimer timer;
    timer.start();
    const int runs = 5;
    for (int i = 0; i < runs; ++i)
        bare.paint(image);
    return std::max(1e-3, double(timer.nsecsElapsed()) / 1e6 / runs);
}

// The view-card layouts of a frame, made when a card first shows at a level and kept per
// node type, level, style and identity band.
class ProductGraphBenchLayouts {
public:
    const NodeEvoViewCardLayout& of(const NodeVo& node, std::optional<NodeType> type, CardLevel level) {
        const bool identity = nodeEvoSmallIdentityHasContent(node, std::nullopt);
        const QString key = QString::number(type ? int(*type) : -1) + u':' + QString::number(int(level)) +
                            QStringLiteral(":1:") + QString::number(int(identity));
        auto found = _cache.find(key);
        if (found == _cache.end())
            found = _cache.insert(key, nodeEvoViewCardLayout(1, level, type, identity));
        return *found;
    }
    int size() const { return int(_cache.size()); }

private:
    QHash<QString, NodeEvoViewCardLayout> _cache;
};

// A level change: the zoom crosses 0.6 (small to mid and back), the canvas is placed again and
// its next frame painted with the view cards of the new level.
void BM_ProductGraphLevelChange(benchmark::State& state) {
    const auto& data = productGraphBenchData();
    EditorGraphProjection projection = buildEditorGraphProjection(data.paths);
    applyGraphLayout(data.paths, projection, 0);
    const std::shared_ptr<NodeVo> current = productGraphBenchPick(projection, 40);
    const double bareMs = productGraphBareMs(productGraphBenchModel(projection, current));
    QImage image(kProductGraphBenchFrame, QImage::Format_ARGB32_Premultiplied);
    NodeCardShadowCache shadows;
    ProductGraphBenchLayouts layouts;
    bool up = false;
    size_t painted = 0;
    for (auto _ : state) {
        up = !up;
        const double zoom = up ? 0.65 : 0.55;
        GraphCanvasInput input;
        input.rows = &projection.visiblePaths;
        input.nodesById = &projection.nodesById;
        input.params = graphCanvasParams(0, 1, zoom, false);
        input.current = current;
        const GraphCanvasModel model = buildGraphCanvasModel(input);
        const CardLevel level = resolveScaleLevel(zoom, false);
        const QRectF visible(QPointF(0, 0), QSizeF(kProductGraphBenchFrame) / zoom);
        image.fill(QColor::fromRgba(0xFFF5F7FA));
        QPainter painter(&image);
        painter.scale(zoom, zoom);
        painter.translate(0, model.params.topInset);
        paintGraphEdges(painter, model.edges, false);
        painted = 0;
        for (const GraphCardPlacement& card : model.cards) {
            if (!visible.intersects(card.rect))
                continue;
            NodeCardFrameInput in;
            in.mode = 0;
            in.cardSizeStyle = 1;
            in.level = level;
            in.nodeType = card.node->type;
            in.selected = card.selected;
            const std::optional<NodeType> type =
                card.node->type ? NodeTypes::byName(*card.node->type) : std::nullopt;
            NodeCardContent content = nodeCardContent(*card.node, 0);
            content.viewCard = layouts.of(*card.node, type, level);
            content.viewInput.node = card.node.get();
            content.viewInput.stock = dynamic_cast<const StockVo*>(card.node.get());
            paintNodeCardFrame(painter, card.rect, nodeCardFrameLook(in), &shadows, NodeEvoStyles::of(type),
                               &content, level);
            ++painted;
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cards"] = double(painted);
    state.counters["layouts"] = double(layouts.size());
    state.counters["bare_ms"] = bareMs;
    // Mean milliseconds per level change and frame over one bare frame.
    state.counters["ratio_to_bare"] = productGraphRatioToBare(state, bareMs);
}
BENCHMARK(BM_ProductGraphLevelChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
