#include "components/desktop/product/node_evo/parts/node_evo_item_switcher.h"

#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/node_vo.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QUrl>

NodeEvoItemSwitcherModel::NodeEvoItemSwitcherModel(LoadList loadList, QObject* parent)
    : QObject(parent), _loadList(std::move(loadList)) {}

QString NodeEvoItemSwitcherModel::loadPath(const QString& nodeId) {
    // The id goes into the query as data, never as more of the query.
    return QStringLiteral("/basic/item/r/load_by_stock_node.ajax?itemId=") +
           QString::fromLatin1(QUrl::toPercentEncoding(nodeId));
}

void NodeEvoItemSwitcherModel::setNodeId(const std::optional<QString>& nodeId) {
    if (nodeId == _nodeId)
        return;
    _nodeId = nodeId;
    _items.clear();
    _state = State::idle;
    ++_generation;
    Q_EMIT changed();
}

void NodeEvoItemSwitcherModel::open() {
    if (!_nodeId || !_loadList || _state == State::loading || _state == State::loaded)
        return;
    _state = State::loading;
    Q_EMIT changed();
    startDetached(load(*_nodeId, _generation));
}

QCoro::Task<> NodeEvoItemSwitcherModel::load(QString nodeId, int generation) {
    QPointer<NodeEvoItemSwitcherModel> self(this);
    std::optional<JsonArray> rows;
    bool failed = false;
    try {
        auto request = _loadList(loadPath(nodeId));
        rows = co_await std::move(request);
    } catch (...) {
        debugPrint(QStringLiteral("load_by_stock_node: ") + describeError(std::current_exception()));
        failed = true;
    }
    if (!self || generation != _generation)
        co_return;
    if (failed) {
        _state = State::failed;
    } else {
        _items.clear();
        for (const JsonValue& row : rows.value_or(JsonArray())) {
            if (row.isObject())
                _items.push_back(ItemVo::fromJson(row));
        }
        _state = State::loaded;
    }
    Q_EMIT changed();
}

QString NodeEvoItemSwitcherModel::statusText() const {
    switch (_state) {
        case State::loading:
            return QStringLiteral("正在加载关联产品…");
        case State::failed:
            return QStringLiteral("加载失败，关闭后可重试");
        case State::loaded:
            return _items.empty() ? QStringLiteral("暂无关联产品") : QString();
        case State::idle:
            break;
    }
    return {};
}

NodeEvoItemSwitcher::NodeEvoItemSwitcher(const NodeVo& node, ProductViewState* view,
                                         NodeEvoItemSwitcherModel::LoadList loadList,
                                         std::function<QString(const std::optional<QString>&)> seriesName,
                                         QWidget* parent)
    : QAbstractButton(parent)
    , _name(node.name.value_or(QString()))
    , _switches(node.locked && node.id)
    , _view(view)
    , _model(std::move(loadList))
    , _seriesName(std::move(seriesName)) {
    setObjectName(_switches ? QStringLiteral("node-evo-common-item-switcher")
                            : QStringLiteral("node-evo-node-name"));
    setToolTip(_name);
    setEnabled(_switches);
    if (_switches) {
        setCursor(Qt::PointingHandCursor);
        _model.setNodeId(node.id);
    }
    connect(this, &QAbstractButton::clicked, this, &NodeEvoItemSwitcher::openMenu);
    connect(&_model, &NodeEvoItemSwitcherModel::changed, this, [this] {
        if (_menu && _menu->isVisible())
            fillMenu();
    });
}

QMenu* NodeEvoItemSwitcher::menu() const {
    return _menu;
}

QSize NodeEvoItemSwitcher::sizeHint() const {
    return {fontMetrics().horizontalAdvance(_name) + (_switches ? 22 : 4), fontMetrics().height() + 8};
}

void NodeEvoItemSwitcher::openMenu() {
    if (!_switches)
        return;
    _model.open();
    if (!_menu) {
        _menu = new QMenu(this);
        _menu->setObjectName(QStringLiteral("node-evo-common-item-menu"));
    }
    fillMenu();
    _menu->popup(mapToGlobal(QPoint(0, height())));
}

void NodeEvoItemSwitcher::fillMenu() {
    _menu->clear();
    const QString status = _model.statusText();
    if (_model.state() != NodeEvoItemSwitcherModel::State::loaded || _model.items().empty()) {
        QAction* line = _menu->addAction(status);
        line->setEnabled(false);
        return;
    }
    const std::optional<QString> current =
        _view && _view->curItemVo() ? _view->curItemVo()->id : std::nullopt;
    for (const ItemVo& item : _model.items()) {
        QString text = item.name.value_or(QString());
        if (_seriesName) {
            const QString series = _seriesName(item.typeId);
            if (!series.isEmpty())
                text += QStringLiteral("\n") + series;
        }
        QAction* entry = _menu->addAction(text);
        const bool isCurrent = current && item.id == current;
        entry->setCheckable(isCurrent);
        entry->setChecked(isCurrent);
        // The product already open cannot be chosen.
        entry->setEnabled(!isCurrent);
        auto chosen = std::make_shared<ItemVo>(item);
        QPointer<ProductViewState> view = _view;
        connect(entry, &QAction::triggered, this, [view, chosen] {
            if (view)
                view->setItemVo(chosen);
        });
    }
}

void NodeEvoItemSwitcher::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_switches && (underMouse() || isDown())) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF2, 0xF4, 0xF7));
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    p.setPen(QColor::fromRgba(0xFF1D2939));
    const int chevron = _switches ? 16 : 0;
    const QRect text = rect().adjusted(2, 0, -chevron - 2, 0);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(_name, Qt::ElideRight, text.width()));
    if (_switches) {
        const QPointF c(width() - 9, height() / 2.0);
        p.setPen(QPen(QColor::fromRgba(0xFF667085), 1.3));
        p.drawPolyline(QPolygonF{c + QPointF(-3, -1.5), c + QPointF(0, 1.5), c + QPointF(3, -1.5)});
    }
}
