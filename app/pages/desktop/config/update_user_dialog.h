#pragma once

#include "model/basic/local/managed_area_vo.h"
#include "model/sys/user_join_vo.h"
#include "model/sys/user_node_vo.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <optional>

class BlocProvider;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class AsyncCommonDialogButton;

// The kinds of business operation an area right can allow; the wire uses the name.
enum class AreaAuthKey {
    purchase,
    outwarehs,
    addTask,
    inwarehs,
    order,
    allocation,
    repair,
    outsource,
    inventory,
    scrap
};

struct AreaAuthKeyInfo {
    AreaAuthKey key;
    const char16_t* name;
    const char16_t* label;
};
// The ten keys in index order.
const QList<AreaAuthKeyInfo>& areaAuthKeys();

// One column of the area table: its title, wire key (empty for the fixed ones) and flex.
struct AreaAuthColumn {
    QString title;
    QString key;
    double flex;
};
// "辖区" (2), "全选" (1), then one column per key: 1.0 for labels under 3 characters, else 1.2.
QList<AreaAuthColumn> areaAuthColumn();

// One row of the area table: a managed area and the names of its ticked keys, in the
// order they were ticked.
class ManagerAreaAuth {
public:
    explicit ManagerAreaAuth(ManagedAreaVo area);

    ManagedAreaVo area;
    QString areaId;
    QStringList keys;

    bool selectAll() const;
    void setSelectAll(bool on);
    void set(const QString& name, bool on);
    AuthKeyDomainVo toDomainVo() const;
};

// Adds a person to the tenant, or edits a member's roles and area rights. A successful save
// closes the dialog with true.
class UpdateUserDialog : public QWidget {
    Q_OBJECT
public:
    UpdateUserDialog(BlocProvider& provider, std::optional<UserNodeVo> user, QWidget* parent = nullptr);

    bool isEdit() const { return _isEdit; }
    const UserJoinVo& userJoinVo() const { return _userJoinVo; }
    const QList<ManagerAreaAuth>& areaAuths() const { return _areaAuths; }
    bool areaRestricted() const { return _areaRestricted; }
    void setAreaRestricted(bool on);
    // The answer of the member's current assignment arrived (edit mode).
    bool authLoaded() const { return _authLoaded; }

    QCoro::Task<> loadAuth();
    // The action of "保存".
    QCoro::Task<> save();

    QCheckBox* roleBox(const QString& roleId) const;
    QCheckBox* areaBox(int row, const QString& key) const;  // key empty: "全选"
    QCheckBox* restrictionSwitch() const { return _switch; }
    QLineEdit* usernameInput() const { return _usernameInput; }
    QLabel* refusalLabel() const { return _refusal; }
    QPushButton* saveButton() const;

Q_SIGNALS:
    // The dialog is closing with a result (true after a successful save).
    void completed(const QVariant& result);

private:
    void buildRoles();
    void rebuildAreaTable();
    void refreshAreaRow(int row);
    bool alive() const;
    void refuse(const QString& message);

    BlocProvider& _provider;
    std::optional<UserNodeVo> _user;
    bool _isEdit;
    UserJoinVo _userJoinVo;
    QList<ManagerAreaAuth> _areaAuths;
    bool _areaRestricted = false;
    bool _authLoaded = false;
    bool _authLoadFailed = false;

    QLineEdit* _usernameInput = nullptr;
    QLabel* _usernameMessage = nullptr;
    QWidget* _roles;
    QCheckBox* _switch;
    QWidget* _areaTable;
    QLabel* _refusal;
    AsyncCommonDialogButton* _footer;
    QList<QPair<QString, QCheckBox*>> _roleBoxes;
    QList<QList<QCheckBox*>> _areaBoxes;
};
