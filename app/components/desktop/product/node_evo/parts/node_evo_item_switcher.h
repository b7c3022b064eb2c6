#pragma once

#include "model/biz/item_vo.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The products that share a common node, loaded once per node id when its menu first opens.
class NodeEvoItemSwitcherModel : public QObject {
    Q_OBJECT
public:
    using LoadList = std::function<QCoro::Task<std::optional<JsonArray>>(QString path)>;
    enum class State { idle, loading, failed, loaded };

    explicit NodeEvoItemSwitcherModel(LoadList loadList, QObject* parent = nullptr);

    // A rebuild for another node drops the list; the same node keeps it.
    void setNodeId(const std::optional<QString>& nodeId);
    // The opening of the menu: loads unless a load runs or has succeeded.
    void open();

    State state() const { return _state; }
    const std::vector<ItemVo>& items() const { return _items; }
    // The menu's text while it has no list.
    QString statusText() const;

    static QString loadPath(const QString& nodeId);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> load(QString nodeId, int generation);

    LoadList _loadList;
    std::optional<QString> _nodeId;
    State _state = State::idle;
    std::vector<ItemVo> _items;
    int _generation = 0;
};
