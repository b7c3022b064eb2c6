#include "components/desktop/product/drawer/drawer_tab.h"

#include "components/desktop/product/drawer/order_drawer_logic.h"
#include "components/desktop/product/file/file_panel.h"
#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/item_vo.h"
#include "utils/app_preferences.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

DrawerTabPorts DrawerTabPorts::app() {
    DrawerTabPorts ports;
    ports.readPreference = [](const QString& key) -> std::optional<qint64> {
        return AppSp::hasPresf() ? AppSp::presf().getInt(key) : std::nullopt;
    };
    ports.writePreference = [](const QString& key, qint64 value) {
        if (AppSp::hasPresf())
            AppSp::presf().setInt(key, value);
    };
    ports.orders = OrderDrawerPorts::app();
    ports.batches = BatchListPorts::app();
    return ports;
}

DrawerTab::DrawerTab(ProductViewState& state, DrawerTabPorts ports, QWidget* parent)
    : QWidget(parent), _state(state), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("drawer-tab"));
    if (_ports.readPreference)
        _index = _ports.readPreference(order_drawer::kInitDrawerIndexKey).value_or(0) == 1 ? 1 : 0;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout();
    header->setSpacing(4);
    const QString titles[2] = {QStringLiteral("订单计划"), QStringLiteral("批次列表")};
    for (int i = 0; i < 2; ++i) {
        _tabs[i] = new QPushButton(titles[i], this);
        _tabs[i]->setObjectName(i == 0 ? QStringLiteral("tab-orders") : QStringLiteral("tab-batches"));
        _tabs[i]->setCursor(Qt::PointingHandCursor);
        _tabs[i]->installEventFilter(this);
        connect(_tabs[i], &QPushButton::clicked, this, [this, i] { select(i); });
        header->addWidget(_tabs[i], 1);
    }
    _collapse = new QToolButton(this);
    _collapse->setObjectName(QStringLiteral("collapse-sidebar"));
    _collapse->setText(QStringLiteral("»"));
    _collapse->setToolTip(QStringLiteral("收起侧栏"));
    _collapse->setAutoRaise(true);
    connect(_collapse, &QToolButton::clicked, this, [this] { _state.setSidebarVisible(false); });
    header->addWidget(_collapse);
    auto* strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("drawer-tab-strip"));
    strip->setStyleSheet(QStringLiteral("#drawer-tab-strip{background:#F2F4F7;border-radius:8px;}"));
    strip->setLayout(header);
    header->setContentsMargins(3, 3, 3, 3);
    column->addWidget(strip);
    _body = new QVBoxLayout();
    column->addLayout(_body, 1);
    connect(&_state, &ProductViewState::changed, this, [this] {
        if (auto* orders = orderDrawer())
            orders->followView();
    });
    showSelected();
}

OrderRightDrawer* DrawerTab::orderDrawer() const {
    return qobject_cast<OrderRightDrawer*>(_drawer);
}

BatchListDrawer* DrawerTab::batchDrawer() const {
    return qobject_cast<BatchListDrawer*>(_drawer);
}

void DrawerTab::select(int index) {
    if (_ports.writePreference)
        _ports.writePreference(order_drawer::kInitDrawerIndexKey, index);
    if (index == _index && _drawer)
        return;
    _index = index;
    showSelected();
}

void DrawerTab::showSelected() {
    // Only the selected drawer exists: the other starts afresh when chosen again.
    delete _drawer;
    if (_index == 0)
        _drawer = new OrderRightDrawer(_state, _ports.orders, this);
    else
        _drawer = new BatchListDrawer(_state, _ports.batches, this);
    _body->addWidget(_drawer);
    applyLook();
}

void DrawerTab::applyLook() {
    for (int i = 0; i < 2; ++i) {
        QString style;
        if (i == _index)
            style = QStringLiteral(
                "background:white;border:1px solid #E4E7EC;border-radius:6px;color:#172033;"
                "font-weight:bold;padding:5px;");
        else if (_hovered == i)
            style = QStringLiteral("background:rgba(255,255,255,184);border:none;color:#667085;padding:5px;");
        else
            style = QStringLiteral("background:transparent;border:none;color:#667085;padding:5px;");
        _tabs[i]->setStyleSheet(style);
    }
}

bool DrawerTab::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < 2; ++i) {
        if (watched != _tabs[i])
            continue;
        if (event->type() == QEvent::Enter) {
            _hovered = i;
            applyLook();
        } else if (event->type() == QEvent::Leave && _hovered == i) {
            _hovered.reset();
            applyLook();
        }
    }
    return QWidget::eventFilter(watched, event);
}

ProductSidePanel::ProductSidePanel(ProductViewState& state, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("product-side-content"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _tabs = new DrawerTab(state, DrawerTabPorts::app(), this);
    column->addWidget(_tabs, 3);
    auto itemId = [&state] {
        return state.curItemVo() ? state.curItemVo()->id.value_or(QString()) : QString();
    };
    _files = new FilePanel(itemId(), FilePorts::app(), this);
    column->addWidget(_files, 2);
    connect(&state, &ProductViewState::changed, this, [this, itemId] { _files->setItemId(itemId()); });
}
