#include "components/desktop/product/node_evo/parts/item_button_loader.h"

#include "components/desktop/product/node_evo/parts/node_evo_item_switcher.h"
#include "components/desktop/product/state/product_view_state.h"
#include "dao/common_dao.h"
#include "model/biz/node_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QAction>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <cmath>

namespace {

QCoro::Task<std::optional<JsonArray>> itemButtonLoaderAppLoad(QString path) {
    auto request = CommonDao::loadList(std::move(path));
    co_return co_await std::move(request);
}

QString itemButtonLoaderAppSeries(const std::optional<QString>& seriesId) {
    BlocProvider* provider = BlocProvider::instance();
    const LocalBLoC* series = provider ? provider->local(QStringLiteral("series")) : nullptr;
    return series ? series->getVoName(seriesId) : QString();
}

}  // namespace

QString ItemButtonLoader::titleOf(const NodeVo& node) {
    QString title = node.name.value_or(QString());
    if (node.partName && !node.partName->isEmpty())
        title += QStringLiteral(" - ") + *node.partName;
    return title;
}

ItemButtonLoader::ItemButtonLoader(const NodeVo& node, ProductViewState* view, double scale,
                                   LoadList loadList,
                                   std::function<QString(const std::optional<QString>&)> seriesName,
                                   QWidget* parent)
    : QAbstractButton(parent)
    , _title(titleOf(node))
    , _nodeId(node.id)
    , _shared(node.locked)
    , _scale(scale)
    , _view(view)
    , _loadList(loadList ? std::move(loadList) : LoadList(itemButtonLoaderAppLoad))
    , _seriesName(seriesName ? std::move(seriesName) : itemButtonLoaderAppSeries) {
    setObjectName(QStringLiteral("item-button-loader"));
    QFont f = font();
    f.setPixelSize(int(std::lround(16 * scale)));
    setFont(f);
    setToolTip(_title);
    setEnabled(_shared);
    if (_shared)
        setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &ItemButtonLoader::openMenu);
}

QString ItemButtonLoader::statusText() const {
    switch (_state) {
        case State::idle:
        case State::loading:
            return QStringLiteral("加载中...");
        case State::failed:
            return QStringLiteral("无数据");
        case State::loaded:
            return _items.empty() ? QStringLiteral("无数据") : QString();
    }
    return {};
}

void ItemButtonLoader::openMenu() {
    if (!_shared)
        return;
    // One load for the element's life: a click while it runs waits for the same one.
    if (_state == State::idle && _nodeId) {
        _state = State::loading;
        startDetached(load(*_nodeId));
    } else if (_state == State::idle) {
        _state = State::failed;
    }
    if (!_menu) {
        _menu = new QMenu(this);
        _menu->setObjectName(QStringLiteral("item-button-loader-menu"));
    }
    fillMenu();
    _menu->popup(mapToGlobal(QPoint(0, height())));
}

QCoro::Task<> ItemButtonLoader::load(QString nodeId) {
    QPointer<ItemButtonLoader> self(this);
    std::optional<JsonArray> rows;
    bool failed = false;
    try {
        auto request = _loadList(NodeEvoItemSwitcherModel::loadPath(nodeId));
        rows = co_await std::move(request);
    } catch (...) {
        debugPrint(QStringLiteral("load_by_stock_node: ") + describeError(std::current_exception()));
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        _state = State::failed;
    } else {
        for (const JsonValue& row : rows.value_or(JsonArray())) {
            if (row.isObject())
                _items.push_back(ItemVo::fromJson(row));
        }
        _state = State::loaded;
    }
    if (_menu && _menu->isVisible())
        fillMenu();
}

void ItemButtonLoader::fillMenu() {
    _menu->clear();
    if (_state != State::loaded || _items.empty()) {
        _menu->addAction(statusText())->setEnabled(false);
        return;
    }
    const std::optional<QString> current =
        _view && _view->curItemVo() ? _view->curItemVo()->id : std::nullopt;
    for (const ItemVo& item : _items) {
        QString text = item.name.value_or(QString());
        const QString series = _seriesName(item.typeId);
        if (!series.isEmpty())
            text += u'\n' + series;
        const bool isCurrent = current && item.id == current;
        // Others carry the chevron that says they open.
        QAction* entry = _menu->addAction(isCurrent ? text : text + QStringLiteral("  ›"));
        entry->setEnabled(!isCurrent);
        auto chosen = std::make_shared<ItemVo>(item);
        QPointer<ProductViewState> view = _view;
        connect(entry, &QAction::triggered, this, [view, chosen] {
            if (view)
                view->setItemVo(chosen);
        });
    }
}

QSize ItemButtonLoader::sizeHint() const {
    return {fontMetrics().horizontalAdvance(_title) + (_shared ? 22 : 4), fontMetrics().height() + 6};
}

void ItemButtonLoader::enterEvent(QEnterEvent* event) {
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ItemButtonLoader::leaveEvent(QEvent* event) {
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ItemButtonLoader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor text = _shared && _hovered ? QColor::fromRgba(0xFF3780F4) : QColor::fromRgba(0xFF000F28);
    p.setPen(text);
    const int chevron = _shared ? 16 : 0;
    const QRect r = rect().adjusted(0, 0, -chevron, 0);
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(_title, Qt::ElideRight, r.width()));
    if (_shared) {
        const QPointF c(width() - 8, height() / 2.0);
        p.setPen(QPen(text, 1.3));
        p.drawPolyline(QPolygonF{c + QPointF(-3, -1.5), c + QPointF(0, 1.5), c + QPointF(3, -1.5)});
    }
}
