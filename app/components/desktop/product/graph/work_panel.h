#pragma once

#include "components/desktop/product/graph/product_graph_geometry.h"
#include "components/desktop/product/graph/stock_summary_geometry.h"
#include "components/desktop/product/node/node_card_painter.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QTransform>
#include <QWidget>
#include <memory>
#include <optional>

class ProductViewState;
class QGraphicsItem;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QStackedLayout;
class QToolButton;
class AppClock;
class WorkPanelCardItem;
class WorkPanelEdgeItem;
class NodeEditorCanvasLayers;
class NodeEditorEmptyState;

// The graph canvas of one product tab: painted node cards, one item painting every edge,
// the stock totals, on a surface that pans and zooms; navigation controls over it.
class WorkPanel : public QWidget {
    Q_OBJECT
public:
    WorkPanel(ProductViewState& state, std::optional<QString> itemId, bool withSidebar, bool isMobile,
              QWidget* parent = nullptr);
    ~WorkPanel() override;

    // ---- what tests and the navigation bar read
    QGraphicsView* view() const { return _view; }
    QGraphicsScene* scene() const { return _scene; }
    const GraphCanvasModel& model() const { return _model; }
    const std::vector<StockSummaryMark>& summaryMarks() const { return _marks; }
    QTransform transformation() const;
    double scale() const { return _scale; }
    CardLevel cardLevel() const { return _level; }
    int cardItemCount() const;
    // How many card items were made since the panel was created (updates reuse them).
    int cardItemsCreated() const { return _cardItemsCreated; }
    int rebuildCount() const { return _rebuildCount; }
    QString placeholderText() const;
    NodeEditorCanvasLayers* editorLayers() const { return _editorLayers; }
    NodeEditorEmptyState* editorEmptyState() const { return _emptyState; }
    GraphViewportLimits limits() const;
    QSizeF visibleViewport() const;
    // The time the cards measure task deadlines against.
    QDateTime now() const;
    void setClock(const AppClock& clock);

    // ---- navigation
    void zoomBy(double factor);
    void fitCanvas();
    void resetCanvas();
    void locateSelectedNode();
    void centerScenePoint(QPointF point, double zoom);
    void setTransformation(const QTransform& t);
    // A plain wheel zooms about the point; Shift pans sideways, Control up and down.
    void wheel(QPointF viewportPos, double deltaY, Qt::KeyboardModifiers modifiers);

    // ---- clicks (the items and the tests call these)
    void clickCard(const std::shared_ptr<NodeVo>& node);
    void clickEmptyCanvas();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void rebuildScene();
    void restoreProductView(const QString& itemId);
    void saveCurrentProductView();
    void handleScaleChange(double zoom);
    void refitAfterViewportChange();
    void updateNavigation();
    void showPlaceholder(const QString& text);
    bool isCurrentPanel() const;

    ProductViewState& _state;
    std::optional<QString> _itemId;
    bool _withSidebar = false;
    bool _isMobile = false;
    const AppClock* _clock = nullptr;  // none: the system clock

    QStackedLayout* _stack = nullptr;
    QLabel* _placeholder = nullptr;
    QWidget* _canvasPage = nullptr;
    QGraphicsView* _view = nullptr;
    QGraphicsScene* _scene = nullptr;
    QGraphicsItem* _root = nullptr;
    QGraphicsItem* _content = nullptr;
    WorkPanelEdgeItem* _edgeItem = nullptr;
    QGraphicsItem* _overlayItems = nullptr;
    QHash<QString, WorkPanelCardItem*> _cards;
    QWidget* _navigation = nullptr;
    QToolButton* _zoomOut = nullptr;
    QToolButton* _zoomText = nullptr;
    QToolButton* _zoomIn = nullptr;
    QToolButton* _fit = nullptr;
    QToolButton* _reset = nullptr;
    QToolButton* _locate = nullptr;
    NodeEditorCanvasLayers* _editorLayers = nullptr;
    NodeEditorEmptyState* _emptyState = nullptr;

    NodeCardShadowCache _shadows;
    GraphCanvasModel _model;
    std::vector<StockSummaryMark> _marks;
    double _scale = 0.5;
    CardLevel _level = CardLevel::small;
    bool _restoring = false;
    std::optional<QString> _boundItemId;
    std::optional<QSizeF> _lastRefitSize;
    bool _refitScheduled = false;
    int _handledLocateCount = 0;
    int _cardItemsCreated = 0;
    int _rebuildCount = 0;
    bool _dragging = false;
    bool _dragMoved = false;
    QPointF _dragStart;
    QTransform _dragStartTransform;

    friend class WorkPanelCardItem;
};
