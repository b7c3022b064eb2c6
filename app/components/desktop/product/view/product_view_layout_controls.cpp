#include "components/desktop/product/view/product_view_layout_controls.h"

#include "components/desktop/product/state/product_view_state.h"
#include "components/desktop/product/view/product_view_icons.h"
#include "model/biz/item_vo.h"

#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace {

QFrame* layoutControlsDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("control-divider"));
    line->setFrameShape(QFrame::VLine);
    line->setFixedHeight(20);
    line->setStyleSheet(QStringLiteral("color:#D0D5DD;"));
    return line;
}

}  // namespace

QString productViewSelectedStyle(bool selected, int radius) {
    if (selected)
        return QStringLiteral(
                   "QToolButton{border:1px solid #3780F4;background:rgba(55,128,244,26);border-radius:%1px;"
                   "padding:3px 6px;}"
                   "QToolButton:hover{background:rgba(55,128,244,33);}"
                   "QToolButton:pressed{background:rgba(55,128,244,41);}")
            .arg(radius);
    return QStringLiteral(
               "QToolButton{border:1px solid #D0D5DD;background:transparent;border-radius:%1px;"
               "padding:3px 6px;}")
        .arg(radius);
}

ProductViewLayoutControls::ProductViewLayoutControls(ProductViewState& state, QWidget* parent)
    : QWidget(parent), _state(state) {
    setObjectName(QStringLiteral("product-view-layout-controls"));
    new QHBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(4);
    connect(&_state, &ProductViewState::changed, this, &ProductViewLayoutControls::rebuild);
    rebuild();
}

void ProductViewLayoutControls::rebuild() {
    QLayout* row = layout();
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto segment = [this, row](const QString& name, ProductViewIcon icon, const QString& tip, bool selected,
                               std::function<void()> action) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setIcon(productViewIcon(icon, selected ? QColor::fromRgba(0xFF3780F4) : QColor(Qt::black)));
        button->setCheckable(true);
        button->setChecked(selected);
        button->setStyleSheet(productViewSelectedStyle(selected));
        connect(button, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
        row->addWidget(button);
        return button;
    };
    if (_state.mode() == 1) {
        auto* history = new QToolButton(this);
        history->setObjectName(QStringLiteral("node-history"));
        history->setToolTip(QStringLiteral("根节点变更记录"));
        history->setIcon(productViewIcon(ProductViewIcon::history, Qt::black));
        history->setEnabled(_state.curItemVo() && _state.curItemVo()->id);
        row->addWidget(history);
        row->addWidget(layoutControlsDivider(this));
    }
    ProductViewState* state = &_state;
    const int style = _state.cardSizeStyle();
    segment(QStringLiteral("style-vertical"), ProductViewIcon::portrait, QStringLiteral("竖版节点"),
            style == 1, [state] { state->setCardSizeStyle(1); });
    segment(QStringLiteral("style-horizontal"), ProductViewIcon::landscape, QStringLiteral("横版节点"),
            style == 0, [state] { state->setCardSizeStyle(0); });
    segment(QStringLiteral("style-table"), ProductViewIcon::table, QStringLiteral("表格模式"), style == 2,
            [state] { state->setCardSizeStyle(2); });
    row->addWidget(layoutControlsDivider(this));
    const int alignment = _state.alignment();
    segment(QStringLiteral("align-left"), ProductViewIcon::alignLeft, QStringLiteral("靠左对齐"),
            alignment == 0, [state] { state->setAlignment(0); });
    segment(QStringLiteral("align-right"), ProductViewIcon::alignRight, QStringLiteral("靠右对齐"),
            alignment == 1, [state] { state->setAlignment(1); });
}

NodeViewToolbar::NodeViewToolbar(ProductViewState& state, QWidget* parent) : QWidget(parent), _state(state) {
    setObjectName(QStringLiteral("node-view-toolbar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    _mode = new QToolButton(this);
    _mode->setObjectName(QStringLiteral("node-mode-button"));
    _mode->setToolTip(QStringLiteral("节点显示模式"));
    _mode->setPopupMode(QToolButton::InstantPopup);
    _mode->setMenu(new QMenu(_mode));
    _alignment = new QToolButton(this);
    _alignment->setObjectName(QStringLiteral("node-alignment-button"));
    _alignment->setToolTip(QStringLiteral("节点对齐方式"));
    _alignment->setPopupMode(QToolButton::InstantPopup);
    _alignment->setMenu(new QMenu(_alignment));
    _summary = new QToolButton(this);
    _summary->setObjectName(QStringLiteral("stock-summary-button"));
    connect(_summary, &QToolButton::clicked, this, [this] { startDetached(_state.toggleStockSummary()); });
    row->addWidget(_mode);
    row->addWidget(_alignment);
    row->addWidget(_summary);
    connect(&_state, &ProductViewState::changed, this, &NodeViewToolbar::rebuild);
    rebuild();
}

void NodeViewToolbar::rebuild() {
    const int style = _state.cardSizeStyle();
    const ProductViewIcon face = style == 1   ? ProductViewIcon::portrait
                                 : style == 2 ? ProductViewIcon::table
                                              : ProductViewIcon::landscape;
    _mode->setIcon(productViewIcon(face, Qt::black));
    _mode->setIconSize(QSize(17, 17));
    ProductViewState* state = &_state;
    auto fill = [state](QMenu* menu, std::initializer_list<std::tuple<QString, ProductViewIcon, int>> entries,
                        int current, void (ProductViewState::*set)(int)) {
        menu->clear();
        for (const auto& [text, icon, value] : entries) {
            const bool selected = value == current;
            QAction* action = menu->addAction(
                productViewIcon(icon, selected ? QColor::fromRgba(0xFF3780F4) : QColor(Qt::black)), text);
            action->setCheckable(true);
            action->setChecked(selected);
            QObject::connect(action, &QAction::triggered, menu,
                             [state, set, value = value] { (state->*set)(value); });
        }
    };
    fill(_mode->menu(),
         {{QStringLiteral("竖版节点"), ProductViewIcon::portrait, 1},
          {QStringLiteral("横版节点"), ProductViewIcon::landscape, 0},
          {QStringLiteral("表格模式"), ProductViewIcon::table, 2}},
         style, &ProductViewState::setCardSizeStyle);
    const int alignment = _state.alignment();
    _alignment->setIcon(productViewIcon(
        alignment == 0 ? ProductViewIcon::alignLeft : ProductViewIcon::alignRight, Qt::black));
    fill(_alignment->menu(),
         {{QStringLiteral("靠左对齐"), ProductViewIcon::alignLeft, 0},
          {QStringLiteral("靠右对齐"), ProductViewIcon::alignRight, 1}},
         alignment, &ProductViewState::setAlignment);
    const bool visible = _state.stockSummaryVisible();
    _summary->setEnabled(_state.curItemVo() && _state.curItemVo()->id && !_state.stockSummaryLoading());
    _summary->setToolTip(visible ? QStringLiteral("隐藏合计") : QStringLiteral("显示合计"));
    _summary->setIcon(
        productViewIcon(_state.stockSummaryLoading() ? ProductViewIcon::progress : ProductViewIcon::totals,
                        visible ? QColor::fromRgba(0xFF3780F4) : QColor(Qt::black)));
    _summary->setIconSize(QSize(17, 17));
}
