#include "components/desktop/product/view/product_button_panel.h"

#include "components/desktop/common/pdf_preview_page.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/product/biz_tag_read_input.h"
#include "components/desktop/product/editor_interaction/node_editor_toolbar.h"
#include "components/desktop/product/mrp/mrp_button.h"
#include "components/desktop/product/state/product_view_state.h"
#include "components/desktop/product/view/product_view_icons.h"
#include "components/desktop/product/view/product_view_layout_controls.h"
#include "components/desktop/product/view/production_dialogs.h"
#include "components/desktop/safety_stock/safety_stock_openers.h"
#include "dao/app_dio.h"
#include "dao/dao_utils.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/async.h"
#include "utils/print/print_template_vo.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QUrl>

namespace {

const QString kProductButtonWriteRight = QStringLiteral("basic_node_w");

QString productButtonEncoded(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QFrame* productButtonDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedHeight(22);
    line->setStyleSheet(QStringLiteral("color:#D0D5DD;"));
    return line;
}

QPushButton* productButton(QWidget* parent, const QString& name, ProductViewIcon icon, const QString& text) {
    auto* b = new QPushButton(productViewIcon(icon, QColor::fromRgba(0xFF344054)), text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

ProductButtonPanelPorts ProductButtonPanelPorts::app() {
    ProductButtonPanelPorts ports;
    ports.hasResource = [](const QString& right) {
        BlocProvider* provider = BlocProvider::instance();
        return provider && provider->userDetailBLoC().hasResource(right);
    };
    ports.nodeProcessTemplates = []() -> QList<JsonObject> {
        BlocProvider* provider = BlocProvider::instance();
        if (!provider)
            return {};
        const auto& map = provider->userDetailBLoC().value().printTemplateMap;
        if (!map)
            return {};
        for (const auto& [group, templates] : *map) {
            if (group == QStringLiteral("node_process"))
                return QList<JsonObject>(templates.begin(), templates.end());
        }
        return {};
    };
    ports.confirmPost = [](QString path, QString question, JsonObject parame) {
        return DaoUtils::postByUrl(std::move(path), std::move(question), std::move(parame));
    };
    ports.openPrint = [](QWidget* context, QString dataUrl, QList<JsonObject> templates) {
        PdfPreviewConfig config;
        config.dictionaryTypes = {QStringLiteral("common_yon")};
        for (const JsonObject& t : templates)
            config.templates << PrintTemplateVo::fromJson(JsonValue(t));
        config.dataUrl = std::move(dataUrl);
        PdfPreviewPage::open(context, std::move(config));
    };
    ports.tagInput = [](ProductViewState& state, QWidget* parent) -> QWidget* {
        return new BizTagReadInput(state, BizTagReadInput::tagActionDialog(), parent);
    };
    ports.mrpButton = [](ProductViewState& state, QWidget* parent) -> QWidget* {
        return new MrpButton(state, MrpPorts::app(), parent);
    };
    ports.openDialog = [](QWidget* context, std::function<QWidget*(QWidget * parent)> content) {
        startDetached([](QPointer<QWidget> at, WorkspaceContentBuilder builder) -> QCoro::Task<> {
            if (!at)
                co_return;
            auto show = showProductionDialog(at, std::move(builder));
            co_await std::move(show);
        }(context, std::move(content)));
    };
    ports.currentTenant = []() -> std::optional<qint64> { return AppDio::instance().currentTenant(); };
    ports.safetyStockPage = &safetyStockBatchPage;
    return ports;
}

ProductButtonPanel::ProductButtonPanel(ProductViewState& state, ProductButtonPanelPorts ports,
                                       QWidget* parent)
    : QWidget(parent), _state(state), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("product-button-panel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);

    _edit =
        productButton(this, QStringLiteral("edit-mode"), ProductViewIcon::edit, QStringLiteral(" 编辑模式"));
    connect(_edit, &QPushButton::clicked, this, [this] { _state.setMode(1); });
    _sync = productButton(this, QStringLiteral("sync-config"), ProductViewIcon::sync,
                          QStringLiteral(" 同步配置"));
    connect(_sync, &QPushButton::clicked, this, [this] { startDetached(syncConfig()); });
    _summary = productButton(this, QStringLiteral("summary-toggle"), ProductViewIcon::totals, QString());
    connect(_summary, &QPushButton::clicked, this, [this] { startDetached(_state.toggleStockSummary()); });
    row->addWidget(_edit);
    row->addWidget(_sync);
    row->addWidget(productButtonDivider(this));
    row->addWidget(_summary);
    if (_ports.tagInput) {
        if (QWidget* input = _ports.tagInput(_state, this))
            row->addWidget(input);
    }
    row->addWidget(productButtonDivider(this));
    ProductViewState* viewState = &_state;
    auto* refresh = new RefreshButton([viewState]() -> QCoro::Task<> { co_await viewState->refresh(); },
                                      AppClock::system(), QString(), this);
    refresh->setObjectName(QStringLiteral("refresh-button"));
    row->addWidget(refresh);
    _more = new QToolButton(this);
    _more->setObjectName(QStringLiteral("more-menu"));
    _more->setIcon(productViewIcon(ProductViewIcon::more, QColor::fromRgba(0xFF344054)));
    _more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(_more);
    QAction* clean = menu->addAction(QStringLiteral("清理缓存"));
    clean->setObjectName(QStringLiteral("clean-cache"));
    connect(clean, &QAction::triggered, this, [this] { startDetached(cleanCache()); });
    QAction* audit = menu->addAction(QStringLiteral("重新审计节点状态"));
    audit->setObjectName(QStringLiteral("audit-nodes"));
    connect(audit, &QAction::triggered, this, [this] { startDetached(auditNodeStates()); });
    _more->setMenu(menu);
    row->addWidget(_more);
    row->addStretch(1);

    _print = new QToolButton(this);
    _print->setObjectName(QStringLiteral("print-button"));
    _print->setIcon(productViewIcon(ProductViewIcon::print, QColor::fromRgba(0xFF344054)));
    _print->setToolTip(QStringLiteral("打印工序单"));
    connect(_print, &QToolButton::clicked, this, &ProductButtonPanel::print);
    _printDivider = productButtonDivider(this);
    row->addWidget(_print);
    row->addWidget(_printDivider);
    row->addWidget(new ProductViewLayoutControls(_state, this));
    row->addWidget(productButtonDivider(this));
    if (_ports.mrpButton) {
        if (QWidget* mrp = _ports.mrpButton(_state, this))
            row->addWidget(mrp);
    }
    _safetyStock = productButton(this, QStringLiteral("safety-stock"), ProductViewIcon::totals,
                                 QStringLiteral("设置安全库存"));
    connect(_safetyStock, &QPushButton::clicked, this, &ProductButtonPanel::openSafetyStock);
    row->addWidget(_safetyStock);
    _sidebar = new QToolButton(this);
    _sidebar->setObjectName(QStringLiteral("show-sidebar"));
    _sidebar->setToolTip(QStringLiteral("显示侧边栏"));
    _sidebar->setIcon(productViewIcon(ProductViewIcon::sidebar, QColor::fromRgba(0xFF344054)));
    connect(_sidebar, &QToolButton::clicked, this, [this] { _state.setSidebarVisible(true); });
    row->addWidget(_sidebar);

    connect(&_state, &ProductViewState::changed, this, &ProductButtonPanel::rebuild);
    rebuild();
}

void ProductButtonPanel::rebuild() {
    const bool hasProduct = _state.curItemVo() && _state.curItemVo()->id;
    // Writes to the node configuration need the node write right; the server checks it too.
    const bool mayWrite = _ports.hasResource && _ports.hasResource(kProductButtonWriteRight);
    _edit->setEnabled(hasProduct);
    _sync->setEnabled(hasProduct && mayWrite);
    _more->menu()->actions().at(0)->setEnabled(mayWrite);
    _more->menu()->actions().at(1)->setEnabled(mayWrite);
    const bool visible = _state.stockSummaryVisible();
    _summary->setEnabled(hasProduct && !_state.stockSummaryLoading());
    _summary->setText(visible ? QStringLiteral("隐藏合计") : QStringLiteral("显示合计"));
    _summary->setToolTip(visible ? QStringLiteral("隐藏库存合计") : QStringLiteral("显示库存合计"));
    _summary->setIcon(
        productViewIcon(_state.stockSummaryLoading() ? ProductViewIcon::progress : ProductViewIcon::totals,
                        visible ? QColor::fromRgba(0xFF3780F4) : QColor::fromRgba(0xFF344054)));
    _summary->setStyleSheet(
        visible ? QStringLiteral("QPushButton{border:1px solid #3780F4;background:rgba(55,128,244,26);"
                                 "border-radius:6px;padding:3px 8px;color:#3780F4;}")
                : QString());
    const bool printShown =
        _state.curItemVo() && _ports.nodeProcessTemplates && !_ports.nodeProcessTemplates().isEmpty();
    _print->setVisible(printShown);
    _printDivider->setVisible(printShown);
    _print->setEnabled(_state.focusBatchId() && _state.focusBatchEventId());
    _safetyStock->setVisible(_ports.hasResource && _ports.hasResource(QStringLiteral("qum_safety_stock_w")));
    _safetyStock->setEnabled(hasProduct && bool(_ports.safetyStockPage));
    _sidebar->setVisible(!_state.sidebarVisible());
}

void ProductButtonPanel::openSafetyStock() {
    const std::shared_ptr<ItemVo> item = _state.curItemVo();
    if (!item || !item->id || !_ports.safetyStockPage || !_ports.openDialog)
        return;
    // A save refreshes the view only while the bar is shown and the same tenant and
    // product are still current.
    QPointer<ProductButtonPanel> self(this);
    const QString itemId = *item->id;
    const std::optional<qint64> tenant = _ports.currentTenant ? _ports.currentTenant() : std::nullopt;
    std::function<void()> saved = [self, itemId, tenant] {
        if (!self || !self->isVisible())
            return;
        const std::optional<qint64> now =
            self->_ports.currentTenant ? self->_ports.currentTenant() : std::nullopt;
        if (now != tenant || !self->_state.canApplyMutationResult(itemId))
            return;
        self->_state.startRefresh();
    };
    auto page = _ports.safetyStockPage;
    _ports.openDialog(this, [page, item, saved](QWidget* parent) { return page(item, saved, parent); });
}

QCoro::Task<> ProductButtonPanel::post(QString path, QString question, JsonObject parame) {
    if (!_ports.confirmPost)
        co_return;
    QPointer<ProductButtonPanel> self(this);
    auto ask = _ports.confirmPost(std::move(path), std::move(question), std::move(parame));
    const std::optional<CommonMessage> reply = co_await std::move(ask);
    if (self && reply && reply->success)
        co_await _state.refresh();
}

QCoro::Task<> ProductButtonPanel::syncConfig() {
    if (!_state.curItemVo() || !_state.curItemVo()->id || !_ports.hasResource(kProductButtonWriteRight))
        co_return;
    JsonObject parame;
    parame.insert(QStringLiteral("itemId"), JsonValue(*_state.curItemVo()->id));
    co_await post(QStringLiteral("/biz/stock/w/async_node.do"),
                  QStringLiteral("是否立即同步当前产品节点配置！"), std::move(parame));
}

JsonArray ProductButtonPanel::projectionNodeIds() {
    JsonArray ids;
    QSet<QString> seen;
    for (const auto& row : _state.currentEditorGraphProjection().visiblePaths) {
        for (const auto& node : row) {
            if (node->id && !seen.contains(*node->id)) {
                seen.insert(*node->id);
                ids.append(JsonValue(*node->id));
            }
        }
    }
    return ids;
}

QCoro::Task<> ProductButtonPanel::cleanCache() {
    if (!_ports.hasResource(kProductButtonWriteRight))
        co_return;
    JsonObject parame;
    parame.insert(QStringLiteral("stockIds"), JsonValue(projectionNodeIds()));
    co_await post(QStringLiteral("biz/stock/r/clean_stock_cache.ajax"),
                  QStringLiteral("是否确认需要重置节点缓存？"), std::move(parame));
}

QCoro::Task<> ProductButtonPanel::auditNodeStates() {
    if (!_ports.hasResource(kProductButtonWriteRight))
        co_return;
    JsonObject parame;
    parame.insert(QStringLiteral("stockIds"), JsonValue(projectionNodeIds()));
    co_await post(
        QStringLiteral("biz/stock/r/reset_stock_node_state.ajax"),
        QStringLiteral("是否确认需要重新审计节点状态？\r\n将重新审计当前所有节点的结存数、不良数、已转交数"),
        std::move(parame));
}

QString ProductButtonPanel::printDataUrl(const QString& fromNodeId, const QString& targetNodeId) const {
    const QString itemId = _state.curItemVo() ? _state.curItemVo()->id.value_or(QString()) : QString();
    return QStringLiteral("biz/stock/r/print_by_batch.ajax?batchId=") +
           productButtonEncoded(_state.focusBatchId().value_or(QString())) + QStringLiteral("&curItemId=") +
           productButtonEncoded(itemId) + QStringLiteral("&fromNodeId=") + productButtonEncoded(fromNodeId) +
           QStringLiteral("&targetNodeId=") + productButtonEncoded(targetNodeId);
}

void ProductButtonPanel::openPreview(const QString& fromNodeId, const QString& targetNodeId) {
    if (_ports.openPrint)
        _ports.openPrint(this, printDataUrl(fromNodeId, targetNodeId),
                         _ports.nodeProcessTemplates ? _ports.nodeProcessTemplates() : QList<JsonObject>());
}

void ProductButtonPanel::print() {
    if (!_state.focusBatchId() || !_state.focusBatchEventId())
        return;
    if (_state.focusBatchTargetNodeId() && !_state.curNodeVo()) {
        openPreview(*_state.focusBatchEventId(), *_state.focusBatchTargetNodeId());
        return;
    }
    std::shared_ptr<NodeVo> start = _state.curNodeVo();
    if (!start)
        start = _state.currentEditorGraphProjection().nodesById.value(*_state.focusBatchEventId());
    const QString from =
        _state.curNodeVo() ? _state.curNodeVo()->id.value_or(QString()) : *_state.focusBatchEventId();
    QSet<QString> allowed;
    QSet<const NodeVo*> visited;
    for (auto node = start; node && !visited.contains(node.get()); node = node->nextNode.lock()) {
        visited.insert(node.get());
        if (node->id && node->type != QStringLiteral("Purchase"))
            allowed.insert(*node->id);
    }
    QPointer<ProductButtonPanel> self(this);
    _state.setWaitingSelectListen(
        nullptr,
        [self, from](std::shared_ptr<NodeVo> target) {
            if (self && target && target->id)
                self->openPreview(from, *target->id);
        },
        [allowed](const NodeVo& node) { return node.id && allowed.contains(*node.id); });
}

ButtonPanel::ButtonPanel(ProductViewState& state, ProductButtonPanelPorts ports, QWidget* parent)
    : QFrame(parent), _state(state), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("button-panel"));
    setStyleSheet(
        QStringLiteral("#button-panel{background:white;border:1px solid #E4E7EC;border-radius:10px;}"));
    new QHBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    connect(&_state, &ProductViewState::changed, this, &ButtonPanel::rebuild);
    rebuild();
}

void ButtonPanel::rebuild() {
    const int mode = _state.mode() == 0 ? 0 : 1;
    setFixedHeight(mode == 0 ? 64 : 78);
    if (mode == _builtMode) {
        applySubmitting();
        return;
    }
    _builtMode = mode;
    delete _body;
    _production = nullptr;
    if (mode == 0) {
        _production = new ProductButtonPanel(_state, _ports, this);
        _body = _production;
    } else {
        _body = new NodeEditorToolbar(_state, NodeEditorDialogPorts::app(), this);
    }
    layout()->addWidget(_body);
    applySubmitting();
}

void ButtonPanel::applySubmitting() {
    if (_production || !_body)
        return;
    // While a structure write is saved the toolbar is dimmed and takes no input.
    const bool submitting = _state.editorInteraction().isSubmitting();
    _body->setAttribute(Qt::WA_TransparentForMouseEvents, submitting);
    _body->setEnabled(!submitting);
    if (submitting) {
        auto* dim = new QGraphicsOpacityEffect(_body);
        dim->setOpacity(0.72);
        _body->setGraphicsEffect(dim);
    } else {
        _body->setGraphicsEffect(nullptr);
    }
}
