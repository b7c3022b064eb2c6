#include "components/mobile/product/graph/work_panel_page_mobile.h"

#include "components/desktop/navigation/router.h"
#include "components/desktop/product/graph/factory_schedule_controller.h"
#include "components/desktop/product/graph/factory_schedule_panel.h"
#include "components/desktop/product/graph/work_panel.h"
#include "components/desktop/product/view/product_view_icons.h"
#include "components/mobile/common/list/searches/item_search_re.h"
#include "components/mobile/common/list/searches/vo_wrap.h"
#include "components/mobile/product/drawer/batch_detail_drawer_mobile.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/stock_vo.h"
#include "model/sys/basic_local_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>
#include <cmath>

namespace {

constexpr QRgb kWorkPanelPageMobileBlue = 0xFF3780F4;

// One 48-unit menu entry: icon, text and, for the current value, a check mark, all blue.
class WorkPanelPageMobileEntry : public QWidget {
public:
    WorkPanelPageMobileEntry(const QIcon& icon, const QString& text, bool current,
                             std::function<void()> onChoose, QWidget* parent)
        : QWidget(parent), _onChoose(std::move(onChoose)) {
        setObjectName(QStringLiteral("mobile-graph-menu-entry"));
        setFixedHeight(48);
        setMinimumWidth(150);
        setCursor(Qt::PointingHandCursor);
        const QString color = current ? QStringLiteral("#3780F4") : QStringLiteral("black");
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 0, 14, 0);
        auto* glyph = new QLabel(this);
        glyph->setPixmap(icon.pixmap(18, 18));
        row->addWidget(glyph);
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("mobile-graph-menu-text"));
        label->setStyleSheet(QStringLiteral("color:%1;").arg(color));
        row->addWidget(label, 1);
        if (current) {
            auto* check = new QLabel(QStringLiteral("✓"), this);
            check->setObjectName(QStringLiteral("mobile-graph-menu-check"));
            check->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(color));
            row->addWidget(check);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QWidget::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onChoose)
            _onChoose();
    }

private:
    std::function<void()> _onChoose;
};

QToolButton* workPanelPageMobileButton(const QString& name, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    return button;
}

ProductViewIcon workPanelPageMobileStyleIcon(int style) {
    return style == 1   ? ProductViewIcon::portrait
           : style == 2 ? ProductViewIcon::table
                        : ProductViewIcon::landscape;
}

}  // namespace

// ---- ports

WorkPanelPageMobilePorts WorkPanelPageMobilePorts::app() {
    WorkPanelPageMobilePorts ports;
    ports.view = ProductViewPorts::app();
    ports.scheduleAllowed = [] {
        BlocProvider* provider = BlocProvider::instance();
        if (!provider)
            return false;
        const QStringList& rights = ProductScheduleScope::requiredRights();
        return std::all_of(rights.begin(), rights.end(), [provider](const QString& right) {
            return provider->userDetailBLoC().hasResource(right);
        });
    };
    ports.itemName = [](const QString& itemId) {
        BlocProvider* provider = BlocProvider::instance();
        LocalBLoC* items = provider ? provider->local(QStringLiteral("item")) : nullptr;
        return items ? items->getVoName(itemId) : QString();
    };
    ports.pickItem = [](QWidget* context, std::function<void(std::shared_ptr<ItemVo>)> chosen) {
        QWidget* window = context->window();
        auto holder = std::make_shared<QPointer<SelectItemRe>>();
        auto onSelect = [holder, chosen = std::move(chosen)](const VoWrap<BasicLocalVoPtr>& wrap) {
            if (*holder)
                (*holder)->close();
            if (auto item = wrap.vo ? std::dynamic_pointer_cast<ItemVo>(*wrap.vo) : nullptr)
                chosen(std::move(item));
        };
        // A typed text names no product: the finder just closes.
        auto onSearchText = [holder](const QString&) {
            if (*holder)
                (*holder)->close();
        };
        auto* finder = new SelectItemRe(QString(), std::move(onSelect), std::move(onSearchText),
                                        AppClock::system(), window);
        *holder = finder;
        finder->setGeometry(window->rect());
        finder->show();
        finder->raise();
    };
    ports.pushPage = [](QWidget* context, std::function<QWidget*(QWidget*)> page) {
        Navigator* navigator = Navigator::rootOf(context);
        if (!navigator)
            navigator = rootNavigatorKey().currentNavigator();
        if (navigator)
            navigator->push(new PageRoute(QStringLiteral("BatchDetialDrawerMobile"), std::move(page)));
    };
    ports.batchDetail = BatchDetailPorts::app();
    return ports;
}

int mobileGraphControlStripWidth(int screenWidth) {
    return std::max(0, std::min(screenWidth - 120, 260));
}

double mobileSchedulePanelHeight(FactoryScheduleMode mode, double available) {
    switch (mode) {
        case FactoryScheduleMode::collapsed:
            return 0;
        case FactoryScheduleMode::machine:
            return std::min(350.0, 0.43 * available);
        case FactoryScheduleMode::review:
            return std::min(600.0, 0.68 * available);
    }
    return 0;
}

// ---- SelectItemMobile

SelectItemMobile::SelectItemMobile(
    std::function<QString(const QString&)> itemName,
    std::function<void(QWidget*, std::function<void(std::shared_ptr<ItemVo>)>)> pickItem, QWidget* parent)
    : QWidget(parent), _itemName(std::move(itemName)), _pickItem(std::move(pickItem)) {
    setObjectName(QStringLiteral("select-item-mobile"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#select-item-mobile{background:white;border:1px solid #E4E7EC;border-radius:8px;}"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(44);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 6, 0);
    auto* caption = new QLabel(QStringLiteral("产品"), this);
    caption->setStyleSheet(QStringLiteral("color:#667085;"));
    row->addWidget(caption);
    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("select-item-mobile-text"));
    row->addWidget(_label, 1);
    _clear = new QToolButton(this);
    _clear->setObjectName(QStringLiteral("select-item-mobile-clear"));
    _clear->setText(QStringLiteral("✕"));
    _clear->setAutoRaise(true);
    connect(_clear, &QToolButton::clicked, this, [this] { Q_EMIT cleared(); });
    row->addWidget(_clear);
    setValue(std::nullopt);
}

void SelectItemMobile::setValue(const std::optional<QString>& itemId) {
    _value = itemId;
    const QString name = itemId && _itemName ? _itemName(*itemId) : QString();
    _label->setText(itemId ? (name.isEmpty() ? *itemId : name) : QStringLiteral("请选择产品"));
    _label->setStyleSheet(itemId ? QStringLiteral("color:#172033;") : QStringLiteral("color:#98A2B3;"));
    _clear->setVisible(itemId.has_value());
}

QString SelectItemMobile::text() const {
    return _label->text();
}

void SelectItemMobile::open() {
    if (!_pickItem)
        return;
    QPointer<SelectItemMobile> self(this);
    _pickItem(this, [self](std::shared_ptr<ItemVo> item) {
        if (self && item)
            Q_EMIT self->chosen(std::move(item));
    });
}

void SelectItemMobile::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
}

// ---- WorkPanelPageMobile

WorkPanelPageMobile::WorkPanelPageMobile(WorkPanelPageMobileArgs args, WorkPanelPageMobilePorts ports,
                                         QWidget* parent)
    : QWidget(parent), _args(std::move(args)), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("work-panel-page-mobile"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#work-panel-page-mobile{background:#F5F7FA;}"));

    ProductViewStateOptions options;
    options.initItemId = _args.itemId;
    options.orderList = _args.orderList;
    options.initCurNodeId = _args.initCurNodeId;
    options.initFocusBatchId = _args.focusBatchId;
    _state = std::make_unique<ProductViewState>(std::move(options), _ports.view);
    if (_args.matBatchVo && _args.matBatchVo->id) {
        const MatBatchVo& batch = *_args.matBatchVo;
        const std::optional<QString> batchId = batch.id;
        const std::optional<QString> target = batch.targetNodeId;
        _state->setFocusBatchId(batchId, batch.code, batch.eventNodeId, target,
                                [batchId, target](const NodeVo& node) {
                                    const auto* stock = dynamic_cast<const StockVo*>(&node);
                                    return stock && stock->checkBatchExists(batchId, target);
                                });
    }
    _scope = new ProductScheduleScope(*_state, _ports.scheduleAllowed, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // App bar: back, title, the control strip and the batch detail.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("mobile-graph-app-bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(
        QStringLiteral("#mobile-graph-app-bar{background:white;border-bottom:1px solid #E4E7EC;}"));
    bar->setFixedHeight(52);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 4, 0);
    barRow->setSpacing(0);
    _back = workPanelPageMobileButton(QStringLiteral("mobile-graph-back"), QString(), bar);
    _back->setText(QStringLiteral("‹"));
    _back->setStyleSheet(QStringLiteral("font-size:22px;"));
    connect(_back, &QToolButton::clicked, this, &WorkPanelPageMobile::back);
    barRow->addWidget(_back);
    auto* title = new QLabel(QStringLiteral("节点图"), bar);
    title->setObjectName(QStringLiteral("mobile-graph-title"));
    title->setStyleSheet(QStringLiteral("font-size:18px;color:#172033;"));
    barRow->addWidget(title);
    barRow->addStretch(1);

    _strip = new QScrollArea(bar);
    _strip->setObjectName(QStringLiteral("mobile-graph-controls"));
    _strip->setFrameShape(QFrame::NoFrame);
    _strip->setWidgetResizable(true);
    _strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _strip->setFixedHeight(48);
    _strip->setStyleSheet(QStringLiteral("QScrollArea,QScrollArea>QWidget>QWidget{background:transparent;}"));
    _strip->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget(_strip);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(2);
    stripRow->addStretch(1);
    _refresh = workPanelPageMobileButton(QStringLiteral("mobile-graph-refresh"), QString(), strip);
    _refresh->setText(QStringLiteral("刷新"));
    connect(_refresh, &QToolButton::clicked, this, [this] { startDetached(_state->refresh()); });
    stripRow->addWidget(_refresh);
    _totals = workPanelPageMobileButton(QStringLiteral("mobile-graph-totals"), QString(), strip);
    connect(_totals, &QToolButton::clicked, this, [this] { startDetached(_state->toggleStockSummary()); });
    stripRow->addWidget(_totals);
    _style = workPanelPageMobileButton(QStringLiteral("mobile-graph-style"), QStringLiteral("节点显示模式"),
                                       strip);
    _style->setPopupMode(QToolButton::InstantPopup);
    _style->setMenu(new QMenu(_style));
    stripRow->addWidget(_style);
    _alignment = workPanelPageMobileButton(QStringLiteral("mobile-graph-alignment"),
                                           QStringLiteral("节点对齐方式"), strip);
    _alignment->setPopupMode(QToolButton::InstantPopup);
    _alignment->setMenu(new QMenu(_alignment));
    stripRow->addWidget(_alignment);
    // Wider than the strip the buttons scroll.
    strip->setMinimumWidth(stripRow->sizeHint().width());
    _strip->setWidget(strip);
    barRow->addWidget(_strip);
    if (_args.matBatchVo) {
        _batchDetail = workPanelPageMobileButton(QStringLiteral("mobile-graph-batch-detail"),
                                                 QStringLiteral("Batch detail"), bar);
        _batchDetail->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        connect(_batchDetail, &QToolButton::clicked, this, &WorkPanelPageMobile::openBatchDetail);
        barRow->addWidget(_batchDetail);
    }
    column->addWidget(bar);

    // Body: picker, canvas, schedule.
    _body = new QWidget(this);
    auto* bodyColumn = new QVBoxLayout(_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    _picker = new SelectItemMobile(_ports.itemName, _ports.pickItem, _body);
    connect(_picker, &SelectItemMobile::chosen, this,
            [this](std::shared_ptr<ItemVo> item) { _state->setItemVo(std::move(item)); });
    connect(_picker, &SelectItemMobile::cleared, this, [this] { _state->cleanItemList(false); });
    auto* pickerBox = new QHBoxLayout();
    pickerBox->setContentsMargins(6, 6, 6, 0);
    pickerBox->addWidget(_picker);
    bodyColumn->addLayout(pickerBox);
    auto* canvasBox = new QVBoxLayout();
    canvasBox->setContentsMargins(6, 6, 6, 6);
    _panel = new WorkPanel(*_state, std::nullopt, false, true, _body);
    _panel->setScheduleController(_scope->controller());
    canvasBox->addWidget(_panel);
    bodyColumn->addLayout(canvasBox, 1);
    column->addWidget(_body, 1);

    connect(_state.get(), &ProductViewState::changed, this, &WorkPanelPageMobile::rebuildControls);
    connect(_scope->controller(), &FactoryScheduleController::changed, this,
            &WorkPanelPageMobile::updateSchedule);
    rebuildControls();
    updateSchedule();
}

WorkPanelPageMobile::~WorkPanelPageMobile() {
    // The canvas and the schedule follow the state: they go before it.
    delete _body;
    _body = nullptr;
    delete _scope;
    _scope = nullptr;
    _schedulePanel = nullptr;
    if (_state)
        _state->dispose();
}

FactoryScheduleController* WorkPanelPageMobile::scheduleController() const {
    return _scope ? _scope->controller() : nullptr;
}

bool WorkPanelPageMobile::scheduleOpen() const {
    const FactoryScheduleController* controller = scheduleController();
    return controller && controller->allowed() && controller->hasProduct() &&
           controller->mode() != FactoryScheduleMode::collapsed;
}

bool WorkPanelPageMobile::handleBack() {
    if (!scheduleOpen())
        return true;
    FactoryScheduleController* controller = scheduleController();
    if (controller->mode() == FactoryScheduleMode::review)
        controller->maximize(false);
    else
        controller->collapse();
    return false;
}

void WorkPanelPageMobile::back() {
    if (Navigator* navigator = Navigator::of(this)) {
        navigator->maybePop();
        return;
    }
    if (handleBack())
        Q_EMIT closeRequested();
}

FactorySchedulePanel* WorkPanelPageMobile::schedulePanel() const {
    return _schedulePanel && !_schedulePanel->isHidden() ? _schedulePanel : nullptr;
}

void WorkPanelPageMobile::rebuildControls() {
    const bool visible = _state->stockSummaryVisible();
    const bool loading = _state->stockSummaryLoading();
    _totals->setToolTip(visible ? QStringLiteral("隐藏合计") : QStringLiteral("显示合计"));
    _totals->setIcon(
        productViewIcon(loading ? ProductViewIcon::progress : ProductViewIcon::totals,
                        visible ? QColor::fromRgba(kWorkPanelPageMobileBlue) : QColor(Qt::black)));
    _totals->setEnabled(_state->curItemVo() && _state->curItemVo()->id && !loading);

    ProductViewState* state = _state.get();
    const int style = _state->cardSizeStyle();
    _style->setIcon(productViewIcon(workPanelPageMobileStyleIcon(style), Qt::black));
    fillMenu(
        _style->menu(),
        {{QStringLiteral("竖版节点"), 1}, {QStringLiteral("横版节点"), 0}, {QStringLiteral("表格模式"), 2}},
        style, [state](int value) { state->setCardSizeStyle(value); },
        [](int value, const QColor& color) {
            return productViewIcon(workPanelPageMobileStyleIcon(value), color);
        });
    const int alignment = _state->alignment();
    _alignment->setIcon(productViewIcon(
        alignment == 0 ? ProductViewIcon::alignLeft : ProductViewIcon::alignRight, Qt::black));
    fillMenu(
        _alignment->menu(), {{QStringLiteral("靠左对齐"), 0}, {QStringLiteral("靠右对齐"), 1}}, alignment,
        [state](int value) { state->setAlignment(value); },
        [](int value, const QColor& color) {
            return productViewIcon(value == 0 ? ProductViewIcon::alignLeft : ProductViewIcon::alignRight,
                                   color);
        });

    const auto& item = _state->curItemVo();
    _picker->setValue(item ? item->id : std::nullopt);
    updateSchedule();
}

void WorkPanelPageMobile::fillMenu(QMenu* menu, const std::vector<std::pair<QString, int>>& entries,
                                   int current, std::function<void(int)> choose,
                                   const std::function<QIcon(int, const QColor&)>& icon) {
    menu->clear();
    for (const auto& [text, value] : entries) {
        const bool selected = value == current;
        auto* action = new QWidgetAction(menu);
        action->setText(text);
        action->setData(value);
        action->setCheckable(true);
        action->setChecked(selected);
        QPointer<QMenu> shown(menu);
        connect(action, &QAction::triggered, menu, [choose, value = value] { choose(value); });
        action->setDefaultWidget(new WorkPanelPageMobileEntry(
            icon(value, selected ? QColor::fromRgba(kWorkPanelPageMobileBlue) : QColor(Qt::black)), text,
            selected,
            [action, shown] {
                if (shown)
                    shown->close();
                // The choice rebuilds this menu, entry included: run it after the click.
                QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
            },
            menu));
        menu->addAction(action);
    }
}

void WorkPanelPageMobile::updateSchedule() {
    FactoryScheduleController* controller = scheduleController();
    if (_schedulePanel && _schedulePanelController != controller) {
        _schedulePanel->hide();
        _schedulePanel->deleteLater();
        _schedulePanel = nullptr;
    }
    if (!scheduleOpen()) {
        if (_schedulePanel)
            _schedulePanel->hide();
        return;
    }
    if (!_schedulePanel) {
        _schedulePanel = new FactorySchedulePanel(*controller, _body);
        _schedulePanel->setObjectName(QStringLiteral("mobile-product-schedule-panel"));
        // The solver panel in its mobile layout.
        _schedulePanel->setProperty("mobileLayout", true);
        _schedulePanelController = controller;
        static_cast<QVBoxLayout*>(_body->layout())->addWidget(_schedulePanel);
    }
    const int available = _body->height();
    _schedulePanel->setFixedHeight(int(std::floor(mobileSchedulePanelHeight(controller->mode(), available))));
    _schedulePanel->show();
}

void WorkPanelPageMobile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _strip->setFixedWidth(mobileGraphControlStripWidth(width()));
    updateSchedule();
}

void WorkPanelPageMobile::openBatchDetail() {
    if (!_args.matBatchVo || !_ports.pushPage)
        return;
    MatBatchVo batch = *_args.matBatchVo;
    const std::optional<QString> itemId = _args.itemId;
    BatchDetailPorts ports = _ports.batchDetail;
    _ports.pushPage(this, [batch, itemId, ports](QWidget* parent) -> QWidget* {
        auto* page = new BatchDetialDrawerMobile(batch, itemId, ports, parent);
        QObject::connect(page, &BatchDetialDrawerMobile::closeRequested, page, [page] {
            if (Navigator* navigator = Navigator::of(page))
                navigator->pop();
        });
        return page;
    });
}

// ---- route

WorkPanelMobileRoute::WorkPanelMobileRoute(WorkPanelPageMobileArgs args, WorkPanelPageMobilePorts ports)
    : PageRoute(QStringLiteral("WorkPanelMobileRoute"),
                [this, args = std::move(args), ports = std::move(ports)](QWidget* parent) -> QWidget* {
                    auto* page = new WorkPanelPageMobile(args, ports, parent);
                    _page = page;
                    return page;
                }) {}

bool WorkPanelMobileRoute::willPop() const {
    return !_page || _page->handleBack();
}

QFuture<QVariant> pushWorkPanelPageMobile(Navigator& navigator, WorkPanelPageMobileArgs args,
                                          WorkPanelPageMobilePorts ports) {
    return navigator.push(new WorkPanelMobileRoute(std::move(args), std::move(ports)));
}
