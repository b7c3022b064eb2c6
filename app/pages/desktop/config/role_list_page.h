#pragma once

#include "model/sys/role_vo.h"
#include "pages/desktop/table/workspace_list_state.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

class AppClock;
class AsyncCommonDialogButton;
class BasicDataSourceAsync;
class BasicDataTable;
class BlocProvider;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class RoutePageRegistry;
class SearchDataHolder;
class TableSearchArea;
struct DataColumn;
struct DataTableRow;

// The tenant's rights as a two-level tree: modules (ordered by the level of their first
// right, stable) holding their rights in order.
struct PermissionLeaf {
    QString id;
    QString nameCn;
};
struct PermissionModule {
    QString name;
    qint64 sortKey = 0;
    QList<PermissionLeaf> leaves;
};
// The tree of the right groups the server answers (a list of lists of right records).
QList<PermissionModule> buildPermissionTree(const JsonArray& groups);
// Requests the right groups; a failure or an empty answer gives an empty tree.
QCoro::Task<QList<PermissionModule>> loadPermissionTree();

// The roles of the tenant, filtered by name, type or a right chosen in the tree beside the
// table; create, edit and delete need "busi_role_w".
class RoleListPage : public QWidget {
    Q_OBJECT
public:
    RoleListPage(BlocProvider& provider, AppClock& clock, QWidget* parent = nullptr);
    ~RoleListPage() override;

    BasicDataSourceAsync* dataSource() const { return _source; }
    BasicDataTable* table() const { return _table; }
    TableSearchArea* searchArea() const { return _searchArea; }
    QTreeWidget* tree() const { return _tree; }
    const std::shared_ptr<SearchDataHolder>& holder() const { return _holder; }
    bool treeLoaded() const { return _treeLoaded; }

    // Lists the roles holding the right (replacing an earlier right condition).
    void chooseResource(const QString& id, const QString& nameCn);
    QCoro::Task<> openRole(std::optional<QString> roleId);
    QCoro::Task<> deleteRole(QString roleId);

    static void registerRoute(RoutePageRegistry& screens);

private:
    QCoro::Task<> loadRoleList();
    QList<DataColumn> columns();
    QWidget* actionCell(const DataTableRow& row, QWidget* parent);
    void reload();

    BlocProvider& _provider;
    bool _canRead;
    bool _canWrite;
    WorkspaceListState _listState;
    std::shared_ptr<SearchDataHolder> _holder;
    BasicDataSourceAsync* _source;
    TableSearchArea* _searchArea;
    BasicDataTable* _table;
    QTreeWidget* _tree;
    bool _treeLoaded = false;
};

// Creates a role or edits its name, remark and rights. Rights of the loaded role named "0"
// stay ticked, cannot be changed and are never sent. A successful save closes it with true.
class UpdateRoleDialog : public QWidget {
    Q_OBJECT
public:
    UpdateRoleDialog(std::optional<QString> roleId, QWidget* parent = nullptr);

    bool isEdit() const { return _isEdit; }
    const RoleVo& roleVo() const { return _roleVo; }
    const QSet<QString>& selectedIds() const { return _selectedIds; }
    const QSet<QString>& lockedIds() const { return _lockedIds; }
    bool ready() const { return _ready; }
    QTreeWidget* tree() const { return _tree; }
    QLineEdit* nameInput() const { return _name; }
    QLineEdit* memoInput() const { return _memo; }
    QLabel* refusalLabel() const { return _refusal; }
    QTreeWidgetItem* leaf(const QString& id) const;
    QTreeWidgetItem* module(const QString& name) const;

    QCoro::Task<> start();
    QCoro::Task<> save();

Q_SIGNALS:
    void completed(const QVariant& result);

private:
    void fillTree(const QList<PermissionModule>& modules);
    void readTicks();
    bool alive() const;

    std::optional<QString> _roleId;
    bool _isEdit;
    RoleVo _roleVo;
    QSet<QString> _selectedIds;
    QSet<QString> _lockedIds;
    bool _roleLoaded = false;
    bool _ready = false;
    QLineEdit* _name;
    QLabel* _nameMessage;
    QLineEdit* _memo;
    QTreeWidget* _tree;
    QLabel* _refusal;
};
