#pragma once

#include "components/desktop/product/graph/product_graph_geometry.h"
#include "components/desktop/product/graph/stock_summary_geometry.h"
#include "components/desktop/product/node/node_card_painter.h"
#include "components/desktop/product/node_evo/editor/node_evo_editor_config.h"
#include "utils/decimal.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTransform>
#include <QVariant>
#include <QWidget>
#include <functional>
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
class FactoryScheduleController;
class FactorySchedulePanel;
class LocalBLoC;
class WorkPanelCardItem;
class WorkPanelEdgeItem;
class NodeEditorCanvasLayers;
class NodeEditorEmptyState;

// The graph canvas of one product tab: painted node cards, one item painting every edge,
// the stock totals, on a surface that pans and zooms; navigation controls over it.
class WorkPanel : public QWidget {
    Q_OBJECT
public:
    // Where the editor cards read the names they show and ask for the ids a dictionary
    // lacks; app() reads the app's local dictionaries.
    struct Dictionaries {
        std::function<LocalBLoC*(const QString& ns)> local;
        std::function<void(const QString& ns, const QString& id)> requestHistory;
        static Dictionaries app();
    };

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
    void setDictionaries(Dictionaries dictionaries);
    // The tooltip of the card of the node at a point of the card (card units); empty where
    // the card explains nothing.
    QString cardToolTip(const QString& nodeId, QPointF cardPoint) const;
    // How many editor cards were repainted because a name they show changed.
    int editorCardRefreshes() const { return _editorCardRefreshes; }

    // Opens a business dialog for the canvas; none when the workspace refused it. The
    // production workspace dialog unless a test sets another.
    using DialogOpener = std::function<QCoro::Task<std::optional<QVariant>>(
        QWidget* context, std::function<QWidget*(QWidget*)> builder)>;
    void setDialogOpener(DialogOpener opener) { _openDialog = std::move(opener); }
    // Taps the composition count on the link out of the node: in structure mode, with the
    // write right, it opens "修改组成数" and reloads the graph once that saved. False when
    // no count of that node is shown.
    bool tapCompositionCount(const QString& nodeId);
    // The node whose count dialog is open (its label has a blue border meanwhile).
    const std::optional<QString>& countDialogNodeId() const { return _countDialogNodeId; }

    // The factory schedule of the product view, when one is provided above the canvas.
    void setScheduleController(FactoryScheduleController* controller);
    // Whether this canvas shows the schedule: a controller that allows it and follows a
    // product, and this panel's product is the one on screen (always on mobile).
    bool ownsSchedule() const;
    QToolButton* scheduleButton() const { return _scheduleButton; }
    // The schedule panel while it is shown, else null.
    FactorySchedulePanel* schedulePanel() const;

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
    void updateSchedule();
    double scheduleHeight() const;
    bool isCurrentPanel() const;
    void connectDictionaries();
    void refreshEditorCards(const QString& ns, const QString& id);
    NodeEvoDictionaryLookup editorLookup() const;
    QCoro::Task<> openCompositionDialog(std::shared_ptr<NodeVo> node, std::optional<Decimal> count,
                                        Decimal successorUnitQuantity);
    void requestMissingNames(const std::vector<NodeEvoEditorCardReference>& references);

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
    Dictionaries _dictionaries;
    QList<QMetaObject::Connection> _dictionaryConnections;
    // Ids asked from history, so that the many rebuilds ask each only once.
    QSet<QString> _historyRequested;
    NodeEvoTextWidthCache _editorWidths;
    int _editorCardRefreshes = 0;
    DialogOpener _openDialog;
    QPointer<FactoryScheduleController> _schedule;
    QMetaObject::Connection _scheduleConnection;
    QToolButton* _scheduleButton = nullptr;
    QWidget* _scheduleDivider = nullptr;
    FactorySchedulePanel* _schedulePanel = nullptr;
    QPointer<FactoryScheduleController> _schedulePanelController;
    std::optional<QString> _countDialogNodeId;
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
    friend class WorkPanelCountItem;
};
