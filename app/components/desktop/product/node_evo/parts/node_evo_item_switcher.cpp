#include "components/desktop/product/node_evo/parts/node_evo_item_switcher.h"

#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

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
