#pragma once

#include "components/desktop/data_table/conditions/condition_builder.h"
#include "model/search_data_snapshot.h"
#include "pages/desktop/table/workspace_list_state.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class BasicDataSourceAsync;
class BasicDataTable;
class BlocProvider;
class LocalMasterDataDialogs;
class QPushButton;
class RoutePageRegistry;
class SearchDataHolder;
class TableSearchArea;
class TableRowButton;
struct DataColumn;
struct DataTableRow;

// A quick-search control of a list page: free text, a pick from a local dictionary or from
// a server dictionary.
struct MasterDataQuickSearch {
    enum class Kind { text, local, dictionary };
    Kind kind = Kind::text;
    QString key;
    QString label;
    QString hint;
    // The local namespace or the server dictionary.
    QString source;
};

// One column: its heading, a fixed width (0: a share of the rest), "large" for a double
// share; a text read from the row's JSON or a cell control.
struct MasterDataListColumn {
    QString label;
    int fixedWidth = 0;
    bool large = false;
    std::function<QString(const JsonObject& row, BlocProvider& provider)> text;
    std::function<QWidget*(const JsonObject& row, QWidget* parent)> widget;
};

// What distinguishes one master-data list page from another.
struct MasterDataListDefinition {
    QString screen;
    QString ns;
    QString listPath;
    QString readRight;
    QString createText;
    QString disableAsk;
    QString enableAsk;
    QList<MasterDataQuickSearch> quickSearch;
    QList<MasterDataListColumn> columns;
    // The "更多查询" conditions, made anew for each page.
    std::function<QList<ConditionPropPtr>()> conditions;
    // Whether a prepared search may be handed in.
    bool takesSnapshot = true;
    // Only process templates: "编辑" needs an enabled record.
    bool editNeedsEnabled = false;
    // Only customers: "变更记录" in the menu.
    bool changeLog = false;
    // Only tooling: the create button and every action need the write right.
    bool writeGatesEverything = false;
};

namespace master_data_list {

// The nineteen pages in the order of the basic-data navigation.
QStringList screens();
std::optional<MasterDataListDefinition> definition(const QString& screen);
// The write right of a page: its read right with "_r" turned into "_w"; codes without that
// ending gate nothing (empty).
QString writeRight(const QString& readRight);
// "basic/x/r/list.ajax" → "basic/x/w/disabled_list.do" and ".../w/enabled_list.do".
QString disablePath(const QString& listPath);
QString enablePath(const QString& listPath);
// The common conditions: "AI 创建" (unless left out), "创建者", "创建日期", "状态".
QList<ConditionPropPtr> commonConditions(bool withAi = true);
// The machine list's nine.
QList<ConditionPropPtr> machineConditions();

// The action items of a row: "编辑", ("变更记录"), "禁用", "启用", enabled by status and right.
struct RowAction {
    QString label;
    bool enabled = true;
    bool inMore = false;
};
QList<RowAction> rowActions(const MasterDataListDefinition& definition, const std::optional<QString>& sts,
                            bool canWrite);
// The internal-contact cell of a counterparty row, read from the raw reply.
QString internalContactText(const JsonObject& row);
// Names of an id list through a local dictionary ("未知" for an id the dictionary lacks).
QStringList chipNames(const JsonValue& ids, const std::function<QString(const QString&)>& nameOf);

}  // namespace master_data_list

// A list page of one kind of master data: quick search and "更多查询", the server-paged
// table, the create button, and per row "编辑", "禁用" and "启用" (reloading after a saved
// dialog or a successful post while the page lives).
class MasterDataListPage : public QWidget {
    Q_OBJECT
public:
    MasterDataListPage(MasterDataListDefinition definition, BlocProvider& provider, AppClock& clock,
                       std::optional<SearchDataSnapshot> snapshot = std::nullopt, QWidget* parent = nullptr);
    ~MasterDataListPage() override;

    const MasterDataListDefinition& definition() const { return _definition; }
    bool hasResource() const { return _hasResource; }
    bool canWrite() const { return _canWrite; }
    const QList<ConditionPropPtr>& conditions() const { return _conditions; }
    const std::shared_ptr<SearchDataHolder>& holder() const { return _holder; }
    BasicDataSourceAsync* dataSource() const { return _source; }
    BasicDataTable* table() const { return _table; }
    TableSearchArea* searchArea() const { return _searchArea; }
    QPushButton* createButton() const { return _create; }
    QList<DataColumn> tableColumns();

    QCoro::Task<> openEditor(std::optional<JsonObject> row);
    QCoro::Task<> setEnabledState(JsonObject row, bool enable);
    QCoro::Task<> openChangeLog(JsonObject row);

    // Registers the nineteen pages' screens.
    static void registerRoutes(RoutePageRegistry& screens);

private:
    QWidget* actionCell(const DataTableRow& row, QWidget* parent);
    void reload();

    MasterDataListDefinition _definition;
    BlocProvider& _provider;
    bool _hasResource;
    bool _canWrite;
    WorkspaceListState _listState;
    std::shared_ptr<SearchDataHolder> _holder;
    QList<ConditionPropPtr> _conditions;
    std::unique_ptr<LocalMasterDataDialogs> _dialogs;
    BasicDataSourceAsync* _source;
    TableSearchArea* _searchArea;
    BasicDataTable* _table;
    QPushButton* _create = nullptr;
};
