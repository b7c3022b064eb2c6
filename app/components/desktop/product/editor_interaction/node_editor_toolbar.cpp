#include "components/desktop/product/editor_interaction/node_editor_toolbar.h"

#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/product/state/product_view_state.h"
#include "components/desktop/product/view/product_view_layout_controls.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QPushButton* nodeEditorToolbarButton(QWidget* parent, const QString& name, const QString& text,
                                     const QString& color = QStringLiteral("#344054")) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;padding:4px 6px;}QPushButton:disabled{color:#C2CAD7;}")
            .arg(color));
    return b;
}

QFrame* nodeEditorToolbarDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedHeight(28);
    line->setStyleSheet(QStringLiteral("color:#D0D5DD;"));
    return line;
}

}  // namespace

NodeEditorToolbar::NodeEditorToolbar(ProductViewState& state, NodeEditorDialogPorts ports, QWidget* parent)
    : QWidget(parent), _state(state), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("node-editor-toolbar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    _exit = nodeEditorToolbarButton(this, QStringLiteral("exit-editing"), QStringLiteral("⟵ 退出编辑"),
                                    QStringLiteral("#3780F4"));
    connect(_exit, &QPushButton::clicked, this, [this] { _state.setMode(0); });
    row->addWidget(_exit);
    row->addWidget(nodeEditorToolbarDivider(this));

    auto* actions = new QWidget(this);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(16);
    _addPart = new QPushButton(QStringLiteral("＋ 新增部件"), actions);
    _addPart->setObjectName(QStringLiteral("add-part"));
    _addPart->setStyleSheet(
        QStringLiteral("QPushButton{background:#3780F4;color:white;border:none;border-radius:6px;"
                       "padding:5px 12px;}QPushButton:disabled{background:#A9C8FA;}"));
    connect(_addPart, &QPushButton::clicked, this, [this] { startDetached(createPart()); });
    _modify = nodeEditorToolbarButton(actions, QStringLiteral("modify-node"), QStringLiteral("✎ 修改节点"));
    connect(_modify, &QPushButton::clicked, this, [this] {
        startDetached(NodeEditorDialogs::openUpdate(this, _state.curNodeVo(), _state, _ports));
    });
    _delete = nodeEditorToolbarButton(actions, QStringLiteral("delete-node"), QStringLiteral("✕ 删除节点"));
    _delete->setStyleSheet(_delete->styleSheet() + QStringLiteral("QPushButton{color:#F43737;}"));
    connect(_delete, &QPushButton::clicked, this,
            [this] { startDetached(NodeEditorDialogs::confirmDelete(_state.curNodeVo(), _state, _ports)); });
    _detach =
        nodeEditorToolbarButton(actions, QStringLiteral("detach-generic"), QStringLiteral("⇄ 取消通用"));
    connect(_detach, &QPushButton::clicked, this, [this] {
        startDetached(NodeEditorDialogs::confirmDetachGeneric(_state.curNodeVo(), _state, _ports));
    });
    _hidden = nodeEditorToolbarButton(actions, QStringLiteral("hidden-predecessors"), QString());
    connect(_hidden, &QPushButton::clicked, this, [this] {
        const auto node = _state.curNodeVo();
        if (!node)
            return;
        if (const auto action = _state.hiddenPredecessorActionFor(*node))
            startDetached(NodeEditorDialogs::confirmHiddenPredecessor(*action, this, node, _state, _ports));
    });
    for (QWidget* w : std::initializer_list<QWidget*>{_addPart, _modify, _delete, _detach, _hidden})
        actionRow->addWidget(w);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(actions);
    scroll->setFixedHeight(44);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    row->addWidget(scroll, 1);
    row->addWidget(nodeEditorToolbarDivider(this));

    auto* import = new QWidget(this);
    auto* importColumn = new QVBoxLayout(import);
    importColumn->setContentsMargins(0, 0, 0, 0);
    importColumn->setSpacing(2);
    auto* caption = new QLabel(QStringLiteral("引入通用件 ⓘ"), import);
    caption->setStyleSheet(QStringLiteral("color:#667085;font-size:12px;"));
    caption->setToolTip(
        QStringLiteral("引入其他产品的节点：\n1.选中节点后，点击复制按钮或使用快捷键Ctrl+C。\n"
                       "2.切换回目标产品，点击引入按钮或使用快捷键Ctrl+V，即可将节点引入到目标产品。"));
    importColumn->addWidget(caption);
    auto* importRow = new QHBoxLayout();
    _copy = nodeEditorToolbarButton(import, QStringLiteral("copy-node"), QStringLiteral(" 复制(C)"));
    connect(_copy, &QPushButton::clicked, this, [this] { _state.setCopyNode(); });
    _paste = nodeEditorToolbarButton(import, QStringLiteral("paste-node"), QStringLiteral(" 引入(V)"));
    connect(_paste, &QPushButton::clicked, this, [this] { startDetached(_state.doPasteNode()); });
    _pasteMark = new QLabel(QStringLiteral("✓"), _paste);
    _pasteMark->setObjectName(QStringLiteral("paste-pending-mark"));
    _pasteMark->setStyleSheet(QStringLiteral("color:#2EB49B;font-size:10px;font-weight:700;"));
    _pasteMark->move(52, 14);
    importRow->addWidget(_copy);
    importRow->addWidget(_paste);
    importColumn->addLayout(importRow);
    row->addWidget(import);
    row->addWidget(nodeEditorToolbarDivider(this));
    ProductViewState* view = &_state;
    auto* refresh = new RefreshButton([view]() -> QCoro::Task<> { co_await view->refresh(); },
                                      AppClock::system(), QString(), this);
    refresh->setObjectName(QStringLiteral("editor-refresh"));
    row->addWidget(refresh);
    row->addWidget(new ProductViewLayoutControls(_state, this));

    connect(&_state, &ProductViewState::changed, this, &NodeEditorToolbar::rebuild);
    rebuild();
}

void NodeEditorToolbar::rebuild() {
    const auto& item = _state.curItemVo();
    const auto& node = _state.curNodeVo();
    const bool mayWrite = _state.mayEditStructure();
    _addPart->setEnabled(mayWrite && item && item->id);
    _modify->setEnabled(mayWrite && node);
    _delete->setEnabled(mayWrite && node);
    _detach->setEnabled(mayWrite && node && node->locked && node->type != QStringLiteral("Purchase"));
    const auto action = node ? _state.hiddenPredecessorActionFor(*node) : std::nullopt;
    _hidden->setText(action == ProductViewState::HiddenPredecessorEditorAction::restore
                         ? QStringLiteral("◉ 取消隐藏")
                         : QStringLiteral("◎ 隐藏前置"));
    _hidden->setEnabled(mayWrite && node && node->id && action.has_value());
    _copy->setEnabled(node && node->id);
    _paste->setEnabled(mayWrite && _state.isPasteEnabled());
    _pasteMark->setVisible(_state.copyNodeVo() && _state.pasteMode());
}

QCoro::Task<> NodeEditorToolbar::createPart() {
    auto flow =
        NodeEditorDialogs::startCreationFlow(this, _state, NodeCreationRelation::newPart, nullptr, _ports);
    co_await std::move(flow);
}
