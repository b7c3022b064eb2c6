#include "components/desktop/product/node_evo/parts/node_evo_action_section.h"

#include "components/desktop/product/node_evo/button/card_button_controls.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_vo.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

bool actionSectionPurchase(const StockVo& stock) {
    return stock.type == QStringLiteral("Purchase");
}

}  // namespace

QStringList nodeEvoMainProcessNames(const NodeVo& node, bool systemTemplate) {
    QStringList names;
    if (!node.nodeProcessList)
        return names;
    for (const auto& process : *node.nodeProcessList) {
        if (!process)
            continue;
        const bool main = process->groupNo == 1 || (!process->groupNo && !process->parentId);
        if (!main)
            continue;
        const QString name = systemTemplate ? node.name.value_or(QString()) : process->vname();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

QString nodeEvoProcessChainText(const QStringList& names) {
    return names.isEmpty() ? QStringLiteral("未设置") : names.join(QStringLiteral(" 〉 "));
}

std::vector<CardButtonDefine> nodeEvoActionOverflowButtons(const StockVo& stock, bool showDrawings,
                                                           bool showTasks, std::function<void()> openDrawings,
                                                           std::function<void()> openTasks) {
    std::vector<CardButtonDefine> out;
    if (showDrawings) {
        CardButtonDefine drawings;
        drawings.label = QString::number(stock.nodeFileCount.value_or(0)) + QStringLiteral(" 图纸");
        drawings.onPressed = std::move(openDrawings);
        drawings.groupEnd = true;
        drawings.id = NodeCardButtonId::unknown;
        out.push_back(std::move(drawings));
    }
    if (showTasks && stock.taskList && !stock.taskList->empty()) {
        CardButtonDefine tasks;
        tasks.label = QStringLiteral("查看派工单");
        tasks.onPressed = std::move(openTasks);
        tasks.id = NodeCardButtonId::unknown;
        out.push_back(std::move(tasks));
    }
    return out;
}

NodeEvoHorizontalActionMetrics NodeEvoHorizontalActionMetrics::of(NodeEvoHorizontalActionDensity density) {
    if (density == NodeEvoHorizontalActionDensity::complete)
        return {0.84, 32, 8, 132, 3, 30, 4, 1.0};
    return {1.2, 36, 6, 130, 2, 36, 3, 1.6};
}

NodeEvoActionSection::NodeEvoActionSection(std::shared_ptr<StockVo> stock,
                                           std::vector<CardButtonDefine> buttons, QColor accent,
                                           Options options, QWidget* parent)
    : QWidget(parent)
    , _stock(std::move(stock))
    , _buttons(std::move(buttons))
    , _accent(accent)
    , _options(std::move(options)) {
    setObjectName(QStringLiteral("node-evo-actions"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void NodeEvoActionSection::setDrawingCount(int count) {
    if (_stock)
        _stock->nodeFileCount = count;
    rebuild();
}

void NodeEvoActionSection::rebuild() {
    delete _area;
    _area = nullptr;
    if (!_stock)
        return;
    CardButtonArea::Options area;
    area.ratio = _options.ratio;
    if (actionSectionPurchase(*_stock))
        area.accentColor = _accent;
    // The handlers read the section when pressed, so a later change of them still counts.
    QPointer<NodeEvoActionSection> self(this);
    area.overflowOnlyButtons = nodeEvoActionOverflowButtons(
        *_stock, _options.showDrawings, _options.showTasks,
        [self] {
            if (self && self->openDrawings)
                self->openDrawings();
        },
        [self] {
            if (self && self->openTasks)
                self->openTasks();
        });
    area.overflowButtonName = _options.overflowButtonName;
    area.onOverflowOpenChanged = _options.onOverflowOpenChanged;
    area.cardState = _options.cardState;
    _area = new CardButtonArea(_options.visibleCount, _buttons, std::move(area), this);
    layout()->addWidget(_area);
}

NodeEvoHorizontalActionGrid::NodeEvoHorizontalActionGrid(const StockVo& stock,
                                                         std::vector<CardButtonDefine> buttons, QColor accent,
                                                         NodeEvoHorizontalActionDensity density,
                                                         CardState* cardState, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("node-evo-horizontal-actions"));
    const NodeEvoHorizontalActionMetrics m = NodeEvoHorizontalActionMetrics::of(density);
    const CardButtonPartition partition = CardButtonPartition::resolve(buttons, {}, m.visibleCount);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(m.cellGap));
    const bool purchase = actionSectionPurchase(stock);
    int index = 0;
    for (const CardButtonDefine& define : partition.visible) {
        auto* cell = new CardButton(
            define, m.ratio, define.highlighted && purchase ? std::optional<QColor>(accent) : std::nullopt,
            cardState, 0.0, this);
        cell->setObjectName(QStringLiteral("node-evo-horizontal-action-cell-") + QString::number(index++));
        cell->setFixedHeight(int(m.cellHeight));
        column->addWidget(cell);
    }
    if (!partition.overflow.empty()) {
        auto* overflow = new CardDropDownButton(m.ratio, partition.overflow, cardState, {}, this);
        overflow->setObjectName(QStringLiteral("node-evo-horizontal-action-overflow"));
        overflow->setFixedSize(int(30 * m.ratio), int(m.cellHeight));
        column->addWidget(overflow, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    setFixedHeight(int(m.gridHeight));
}
