#pragma once

#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "components/desktop/product/node_evo/node_evo_view_card_layout.h"
#include "components/desktop/product/node_evo/table/table_mode_cards.h"
#include "components/desktop/product/state/card_state.h"
#include "model/biz/task_vo.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class AppTimer;
class CardDropDownButton;
class CommonStockBatchTooltip;
class StockExtraFlyout;
struct NodeDrawingViewerPorts;
struct StockExtraFlyoutPorts;
class NodeEvoCoverPreview;
class NodeEvoItemSwitcher;
class NodeEvoCardMotions;
class NodeEvoCardTransitions;
class NodeVo;
class ProductViewState;
class QPainter;
class QWidget;
struct NodeCardContent;

// What one card of the product canvas adds to its painted frame: the buttons of its action
// row and their clicks, the motions of its figures after an operation, the hovered button's
// quantities, and in table style the row that the table painters draw. The canvas item owns
// one and forwards its set, paint, hover and release to it; positions are in the item's
// own coordinates (origin at the card's top left, `size` its cell as placed).
class NodeEvoCanvasCard {
public:
    using ButtonPlanner = std::function<std::vector<CardButtonDefine>(const std::shared_ptr<StockVo>& stock)>;

    NodeEvoCanvasCard(ProductViewState& view, QWidget* context, std::function<void()> repaint);
    ~NodeEvoCanvasCard();
    NodeEvoCanvasCard(const NodeEvoCanvasCard&) = delete;
    NodeEvoCanvasCard& operator=(const NodeEvoCanvasCard&) = delete;

    // The buttons of a node (the app's rules and launchers unless a test plans them).
    void setButtonPlanner(ButtonPlanner planner) { _planner = std::move(planner); }

    // The item was set to show `node`: plans the buttons, binds the figures to the motions.
    void fill(const std::shared_ptr<NodeVo>& node, int mode, int cardSizeStyle, NodeCardContent& content);
    // Table style: the row painters draw the body instead of the frame's plain line.
    bool paintsRow() const { return _viewRow.has_value() || _editRow.has_value(); }
    void paintRow(QPainter& painter, const QRectF& rect) const;

    // A release over a button runs it (the overflow trigger opens its menu at `globalPos`):
    // true when a button took the click, so the card does not select.
    bool release(QPointF pos, QSizeF size, QPoint globalPos);
    // Over a button the card state says which quantities it moves; resting on the cover for
    // 600 ms shows the full picture for 3 s near `globalPos`. Answers the tooltip there.
    QString hover(QPointF pos, QSizeF size, QPoint globalPos = {});
    void leave();
    // The cover preview's timers and the card's transitions (the system clock unless a test
    // sets one).
    void setClock(AppClock& clock);
    // Keyboard focus on the card: like the pointer, it shows the minimal card's overflow box.
    void setFocused(bool focused);
    // Whether the minimal card shows its overflow box (hovered, focused or its menu open).
    bool minOverflowShown() const { return _pointerOver || _focused || _menuOpen; }
    // The card's running transitions (font sizes, gaps, fades); none before the first fill.
    NodeEvoCardTransitions* transitions() const { return _transitions.get(); }
    NodeEvoCoverPreview* coverPreview() const;

    CardState& cardState() { return _cardState; }
    const std::optional<CardButtonPartition>& partition() const { return _partition; }
    const std::optional<TableViewRow>& viewRow() const { return _viewRow; }
    const std::optional<TableEditRow>& editRow() const { return _editRow; }
    // The hit areas of the direct buttons and, last with an overflow, the trigger.
    std::vector<QRectF> buttonRects(QSizeF size) const;
    CardDropDownButton* overflowMenuButton() const;
    // How the drawings open (the app's viewer unless a test sets its ports).
    void setDrawingPorts(std::function<NodeDrawingViewerPorts()> ports) { _drawingPorts = std::move(ports); }
    // How a pressed stock figure opens its movement records (the app's unless a test sets them).
    void setFigurePorts(std::function<StockExtraFlyoutPorts()> ports) { _figurePorts = std::move(ports); }
    // The batch tooltip of the stock figure under the pointer; none elsewhere.
    CommonStockBatchTooltip* figureTooltip() const;
    // The link of the figure last pressed; none before.
    StockExtraFlyout* figureLink() const;
    // The product list of a common node, opened by a press on its name.
    NodeEvoItemSwitcher* itemSwitcher() const;
    // Where the switcher loads the products (the app's client unless a test gives one).
    void setLoadList(std::function<QCoro::Task<std::optional<JsonArray>>(QString path)> load) {
        _loadList = std::move(load);
    }

private:
    // The index into the visible buttons, visible.size() for the trigger, or none.
    std::optional<size_t> hit(QPointF pos, QSizeF size) const;
    void fillTableRow(const NodeVo& node, int mode);
    void fillCover(const NodeVo& node, NodeCardContent& content);
    // The section under the point, in card cell units.
    const NodeEvoCardSection* sectionAt(QPointF cellPos) const;
    void restOnCover(bool over, QPoint globalPos);
    bool openItemSwitcher(QPointF pos, QSizeF size, QPoint globalPos);
    bool openFigure(QPointF pos, QSizeF size);
    bool openDrawingButton(QPointF pos, QSizeF size);
    // A press on a task tile makes its task the current one; on the strip's controls it
    // scrolls the strip three tiles.
    bool pressTasks(QPointF pos, QSizeF size);
    // Resting on a stock figure shows the batches behind it; elsewhere (none) it closes.
    void restOnFigure(std::optional<int> figure, QPoint globalPos);
    NodeEvoCardTransitions& transitionsFor();
    // Keeps the task body of the last fill, so a changed number of tasks fades between them.
    void followTasks(NodeCardContent& content);
    void setMinOverflow(bool* flag, bool value);
    // The overflow-only entries of the small and minimal cards: drawings and dispatch orders.
    std::vector<CardButtonDefine> overflowOnlyButtons(bool offered);
    void openDrawings();

    QPointer<ProductViewState> _view;
    QPointer<QWidget> _context;
    std::function<void()> _repaint;
    ButtonPlanner _planner;
    CardState _cardState;
    std::unique_ptr<NodeEvoCardMotions> _motions;
    std::shared_ptr<StockVo> _stock;
    std::optional<CardButtonPartition> _partition;
    // The action row in card cell units, and the cell it belongs to.
    std::optional<QRectF> _actionSection;
    QSizeF _cell;
    double _ratio = 1.0;
    bool _table = false;
    std::optional<TableViewRow> _viewRow;
    std::optional<TableEditRow> _editRow;
    std::optional<size_t> _hovered;
    QPointer<CardDropDownButton> _overflowButton;
    // The item's content, which the cover updates once its picture is there.
    NodeCardContent* _content = nullptr;
    std::optional<NodeEvoViewCardLayout> _layout;
    QString _coverUrl;
    std::optional<QUrl> _originalUrl;
    std::unique_ptr<QObject> _coverWatch;
    AppClock* _clock = nullptr;
    std::unique_ptr<AppTimer> _coverTimer;
    std::unique_ptr<AppTimer> _previewTimer;
    bool _overCover = false;
    QPointer<NodeEvoCoverPreview> _coverPreview;
    std::function<QCoro::Task<std::optional<JsonArray>>(QString path)> _loadList;
    QPointer<NodeEvoItemSwitcher> _itemSwitcher;
    std::unique_ptr<NodeEvoCardTransitions> _transitions;
    std::function<StockExtraFlyoutPorts()> _figurePorts;
    std::function<NodeDrawingViewerPorts()> _drawingPorts;
    QPointer<StockExtraFlyout> _figureLink;
    QPointer<CommonStockBatchTooltip> _figureTip;
    std::optional<int> _tipFigure;  // the ExtraMode under the pointer
    // The minimal card's overflow box follows these three.
    bool _minOverflow = false;
    bool _pointerOver = false;
    bool _focused = false;
    bool _menuOpen = false;
    // The task body of the last fill and how often its number of tasks changed.
    std::optional<QString> _taskNodeId;
    std::optional<std::vector<TaskVo>> _tasks;
    std::vector<TaskVo> _previousTasks;
    int _taskChange = 0;
    double _taskScroll = 0;  // where the task strip goes, pixels
};
