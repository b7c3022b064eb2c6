#pragma once

#include "components/desktop/data_table/conditions/condition_builder.h"
#include "model/search_data_snapshot.h"
#include "model/sys/prop_define_vo.h"
#include "pages/desktop/table/workspace_list_state.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class BasicDataSourceAsync;
class BasicDataTable;
class BlocProvider;
class ItemVo;
class QPushButton;
class RoutePageRegistry;
class SearchDataHolder;
class TableSearchArea;
struct DataColumn;
struct DataTableRow;

namespace item_list {

// "编辑" always; "禁用" only for an enabled item, "启用" only for a disabled one.
struct RowAction {
    QString label;
    bool enabled = true;
};
QList<RowAction> rowActions(const std::optional<QString>& sts);
// The list a page reads: the local list, or the full one for a saved search.
QString listPath(bool withSnapshot);
// "basic/item/w/disabled.ajax?id=…" / "enabled.ajax?id=…", the id encoded.
QString statusPath(const QString& itemId, bool enable);
// The extra width of the custom properties: each one's width, 130 when it has none.
int widthCount(const std::vector<PropDefineVo>& props);
// "AI 创建", "系列", "状态".
QList<ConditionPropPtr> conditions();
// The columns' headings, custom properties in their place.
QStringList columnLabels(const std::vector<PropDefineVo>& props);

}  // namespace item_list

// The product list: series, name with picture, code, unit, weight, custom properties,
// creator, last sync, memo and status; per row "编辑" (the product editor), "禁用", "启用".
class ItemListPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Opens the editor (none: a new product); true when it saved.
        std::function<QCoro::Task<bool>(std::optional<ItemVo> item)> openEditor;
    };
    ItemListPage(BlocProvider& provider, AppClock& clock, std::optional<SearchDataSnapshot> snapshot = std::nullopt,
                 Options options = {}, QWidget* parent = nullptr);
    ~ItemListPage() override;

    bool hasResource() const { return _hasResource; }
    int widthCount() const { return _widthCount; }
    const std::shared_ptr<SearchDataHolder>& holder() const { return _holder; }
    BasicDataSourceAsync* dataSource() const { return _source; }
    BasicDataTable* table() const { return _table; }
    QPushButton* createButton() const { return _create; }

    QCoro::Task<> openEditor(std::optional<JsonObject> row);
    QCoro::Task<> setEnabledState(JsonObject row, bool enable);

    static void registerRoute(RoutePageRegistry& screens);

private:
    QList<DataColumn> tableColumns();
    QWidget* actionCell(const DataTableRow& row, QWidget* parent);
    void reload();

    BlocProvider& _provider;
    Options _options;
    std::vector<PropDefineVo> _props;
    bool _hasResource;
    int _widthCount;
    WorkspaceListState _listState;
    std::shared_ptr<SearchDataHolder> _holder;
    QList<ConditionPropPtr> _conditions;
    BasicDataSourceAsync* _source;
    TableSearchArea* _searchArea;
    BasicDataTable* _table;
    QPushButton* _create = nullptr;
};
