#pragma once

#include "components/desktop/product/state/product_view_state.h"
#include "model/sys/common_page.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ItemVo;
class MultiConditionButton;
class Pagination;
class ProductScheduleScope;
class ProductViewContent;
class ProductViewState;
class QLabel;
class QListWidget;
class QToolButton;
class QStackedWidget;
class SearchDataHolder;
struct ConditionInputContext;
struct SearchItemConfig;

// What the production page reaches outside itself; app() wires the app's.
struct ProductionPagePorts {
    std::function<bool(const QString& right)> hasResource;
    std::function<QCoro::Task<CommonPage>(QString path, std::shared_ptr<SearchDataHolder> holder,
                                          CommonPage page)>
        searchPage;
    std::function<QCoro::Task<std::optional<bool>>(QString path, QString question)> confirmPost;
    // Opens a route ("/item/add", "/item/edit") and answers whether the page returned true.
    std::function<QCoro::Task<bool>(QWidget* context, QString path, std::shared_ptr<ItemVo> item)> openRoute;
    // The series name of a product.
    std::function<QString(const std::optional<QString>& seriesId)> seriesName;
    // The product search box over the holder (the picker of the local item dictionary).
    std::function<QWidget*(SearchItemConfig config, QWidget* parent)> productSearch;
    // What the condition inputs read (dictionaries, local lists, clock).
    std::function<ConditionInputContext()> conditionContext;
    // What the page's product view reaches.
    ProductViewPorts viewPorts = ProductViewPorts::app();

    static ProductionPagePorts app();
};

// "产品节点图": the tenant's products in a paged side list with search and scores, and the
// product graph of the picked product beside it.
class ProductionPage : public QWidget {
    Q_OBJECT
public:
    explicit ProductionPage(ProductionPagePorts ports = ProductionPagePorts::app(),
                            QWidget* parent = nullptr);
    ~ProductionPage() override;

    ProductViewState& viewState() const { return *_viewState; }
    ProductViewContent* content() const { return _content; }
    QListWidget* list() const { return _list; }
    QWidget* searchBox() const { return _search; }
    MultiConditionButton* conditionButton() const { return _conditions; }
    QToolButton* menuButton() const { return _menu; }
    const std::vector<std::shared_ptr<ItemVo>>& items() const { return _items; }
    const std::shared_ptr<ItemVo>& selectedItem() const { return _selected; }
    const CommonPage& page() const { return _page; }
    bool isLoading() const { return _loading; }
    std::shared_ptr<SearchDataHolder> searchData() const { return _searchData; }

    QCoro::Task<> search();
    void selectRow(int row);
    QCoro::Task<> setSelectedStatus(bool enable);
    QCoro::Task<> editSelected();
    QCoro::Task<> addItem();
    // "交期: 0.0\n待工: 0.0" for a product.
    static QString scoreTooltip(const ItemVo& item);

private:
    void rebuildList();
    void refreshMenu();

    ProductionPagePorts _ports;
    std::unique_ptr<ProductViewState> _viewState;
    ProductScheduleScope* _schedule = nullptr;
    std::shared_ptr<SearchDataHolder> _searchData;
    CommonPage _page;
    std::vector<std::shared_ptr<ItemVo>> _items;
    std::shared_ptr<ItemVo> _selected;
    bool _loading = false;
    bool _mayRead = false;

    QWidget* _search = nullptr;
    MultiConditionButton* _conditions = nullptr;
    QToolButton* _menu = nullptr;
    QStackedWidget* _listStack = nullptr;
    QListWidget* _list = nullptr;
    QLabel* _listPlaceholder = nullptr;
    Pagination* _pagination = nullptr;
    ProductViewContent* _content = nullptr;
};
