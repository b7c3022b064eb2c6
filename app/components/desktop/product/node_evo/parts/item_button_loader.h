#pragma once

#include "model/biz/item_vo.h"
#include "utils/json_value.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class NodeVo;
class ProductViewState;
class QMenu;

// The title of a table row: the node's name and part name; for a shared node a button whose
// flyout lists the products using the node (loaded once for the life of the element, a
// failure included) and opens the chosen one.
class ItemButtonLoader : public QAbstractButton {
    Q_OBJECT
public:
    using LoadList = std::function<QCoro::Task<std::optional<JsonArray>>(QString path)>;
    enum class State { idle, loading, failed, loaded };

    ItemButtonLoader(const NodeVo& node, ProductViewState* view, double scale, LoadList loadList = {},
                     std::function<QString(const std::optional<QString>& seriesId)> seriesName = {},
                     QWidget* parent = nullptr);

    // The name, and " - " with the part name when there is one.
    static QString titleOf(const NodeVo& node);

    const QString& title() const { return _title; }
    bool shared() const { return _shared; }
    State state() const { return _state; }
    const std::vector<ItemVo>& items() const { return _items; }
    // The flyout's text while it shows no list: "加载中..." or "无数据".
    QString statusText() const;
    QMenu* menu() const { return _menu; }
    void openMenu();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QCoro::Task<> load(QString nodeId);
    void fillMenu();

    QString _title;
    std::optional<QString> _nodeId;
    bool _shared;
    double _scale;
    QPointer<ProductViewState> _view;
    LoadList _loadList;
    std::function<QString(const std::optional<QString>&)> _seriesName;
    State _state = State::idle;
    std::vector<ItemVo> _items;
    QPointer<QMenu> _menu;
    bool _hovered = false;
};
