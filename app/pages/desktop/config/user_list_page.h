#pragma once

#include "pages/desktop/table/workspace_list_state.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class AppClock;
class BasicDataSourceAsync;
class BasicDataTable;
class BlocProvider;
class RoutePageRegistry;
class SearchDataHolder;
class TableSearchArea;
class UserNodeVo;
struct DataColumn;
struct DataTableRow;

// The two member lists of the configuration area: current members ("在职用户", with roles
// and general responsibility, create, rights, responsibility and dismissal) and former
// members ("离职用户", taken back). Creating and changing members needs "sys_user_w".
class MemberListPage : public QWidget {
    Q_OBJECT
public:
    enum class Kind { current, former };

    MemberListPage(Kind kind, BlocProvider& provider, AppClock& clock, QWidget* parent = nullptr);
    ~MemberListPage() override;

    Kind kind() const { return _kind; }
    BasicDataSourceAsync* dataSource() const { return _source; }
    BasicDataTable* table() const { return _table; }
    TableSearchArea* searchArea() const { return _searchArea; }
    bool canRead() const { return _canRead; }
    bool canWrite() const { return _canWrite; }

    // The name of a role id for the "授权角色" cell.
    QString buildRoleName(const QString& roleId) const;

    // The actions (each answers when its dialog or request is over).
    QCoro::Task<> createUser();
    QCoro::Task<> editUser(UserNodeVo user);
    QCoro::Task<> editResponsibility(QString userId, std::optional<QString> name);
    QCoro::Task<> quit(QString userId);
    QCoro::Task<> joinBack(QString userId);

    static void registerRoutes(RoutePageRegistry& screens);

private:
    QList<DataColumn> columns();
    QWidget* roleCell(const DataTableRow& row, QWidget* parent) const;
    QWidget* statusCell(const DataTableRow& row, QWidget* parent) const;
    QWidget* actionCell(const DataTableRow& row, QWidget* parent);
    void reload();
    QCoro::Task<> openDialog(std::function<QWidget*(QWidget*)> builder, bool barrierDismissible);

    Kind _kind;
    BlocProvider& _provider;
    bool _canRead;
    bool _canWrite;
    WorkspaceListState _listState;
    std::shared_ptr<SearchDataHolder> _holder;
    BasicDataSourceAsync* _source;
    TableSearchArea* _searchArea;
    BasicDataTable* _table;
};

// The current members at "/config".
class UserListPage : public MemberListPage {
    Q_OBJECT
public:
    UserListPage(BlocProvider& provider, AppClock& clock, QWidget* parent = nullptr)
        : MemberListPage(Kind::current, provider, clock, parent) {}
};

// The former members at "/config/user_leave".
class UserLeaveListPage : public MemberListPage {
    Q_OBJECT
public:
    UserLeaveListPage(BlocProvider& provider, AppClock& clock, QWidget* parent = nullptr)
        : MemberListPage(Kind::former, provider, clock, parent) {}
};
