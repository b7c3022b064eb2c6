#pragma once

#include "model/biz/item_vo.h"
#include "utils/json_value.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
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

class NodeVo;
class ProductViewState;
class QMenu;

// The node's name; for a common node a button that lists the products sharing it and opens
// the chosen one in the product view.
class NodeEvoItemSwitcher : public QAbstractButton {
    Q_OBJECT
public:
    NodeEvoItemSwitcher(const NodeVo& node, ProductViewState* view,
                        NodeEvoItemSwitcherModel::LoadList loadList,
                        std::function<QString(const std::optional<QString>& seriesId)> seriesName = {},
                        QWidget* parent = nullptr);

    // Common nodes with an id switch; others only show their name.
    bool switches() const { return _switches; }
    NodeEvoItemSwitcherModel& model() { return _model; }
    QMenu* menu() const;
    void openMenu();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fillMenu();

    QString _name;
    bool _switches;
    QPointer<ProductViewState> _view;
    NodeEvoItemSwitcherModel _model;
    std::function<QString(const std::optional<QString>&)> _seriesName;
    QPointer<QMenu> _menu;
};
