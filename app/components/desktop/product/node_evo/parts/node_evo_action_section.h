#pragma once

#include "components/desktop/product/node_evo/button/card_button_define.h"

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CardState;
class NodeVo;
class ProductViewState;
class StockVo;

// The main processes of a node, by name: steps of group 1 and steps of no group and no parent;
// under a system template each is named by the node. Empty names are dropped.
QStringList nodeEvoMainProcessNames(const NodeVo& node, bool systemTemplate);
// The process chain text: the names joined by " 〉 ", "未设置" without any.
QString nodeEvoProcessChainText(const QStringList& names);

// The overflow-only entries of a card's action section: its drawings (a separator after them)
// and, with tasks, the node's dispatch orders.
std::vector<CardButtonDefine> nodeEvoActionOverflowButtons(const StockVo& stock, bool showDrawings,
                                                           bool showTasks, std::function<void()> openDrawings,
                                                           std::function<void()> openTasks);

enum class NodeEvoHorizontalActionDensity { complete, status };

// The sizes of the horizontal cards' button grid per density.
struct NodeEvoHorizontalActionMetrics {
    double drawingRatio;
    double drawingHeight;
    double gap;
    double gridHeight;
    int visibleCount;
    double cellHeight;
    double cellGap;
    double ratio;

    static NodeEvoHorizontalActionMetrics of(NodeEvoHorizontalActionDensity density);
};

// The row of operation buttons at the bottom of a vertical view card, with the drawings and
// the dispatch orders in its overflow menu only.
class NodeEvoActionSection : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int visibleCount = 4;
        double ratio = 1.0;
        bool showDrawings = false;
        bool showTasks = false;
        QString overflowButtonName;
        std::function<void(bool open)> onOverflowOpenChanged;
        CardState* cardState = nullptr;
    };

    // `buttons`: the node's planned list (cardButtonsForNode).
    NodeEvoActionSection(std::shared_ptr<StockVo> stock, std::vector<CardButtonDefine> buttons, QColor accent,
                         Options options, QWidget* parent = nullptr);

    // The viewer reported another drawing count: kept in the record, shown at once.
    void setDrawingCount(int count);
    // Opens the node's drawings and its dispatch orders; set by the card.
    std::function<void()> openDrawings;
    std::function<void()> openTasks;

private:
    void rebuild();

    std::shared_ptr<StockVo> _stock;
    std::vector<CardButtonDefine> _buttons;
    QColor _accent;
    Options _options;
    QWidget* _area = nullptr;
};

// The horizontal cards' buttons stacked in cells, the overflow trigger in one more cell.
class NodeEvoHorizontalActionGrid : public QWidget {
    Q_OBJECT
public:
    NodeEvoHorizontalActionGrid(const StockVo& stock, std::vector<CardButtonDefine> buttons, QColor accent,
                                NodeEvoHorizontalActionDensity density, CardState* cardState,
                                QWidget* parent = nullptr);
};
