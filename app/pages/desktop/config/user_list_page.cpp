#include "pages/desktop/config/user_list_page.h"

#include "pages/desktop/table/list_page_frame.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/data_table/table_row_button.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "dao/dao_utils.h"
#include "model/sys/role_vo.h"
#include "model/sys/user_node_vo.h"
#include "pages/desktop/config/update_user_dialog.h"
#include "pages/desktop/config/user_responsibility_dialog.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

enum MemberListColumn {
    memberPhone,
    memberName,
    memberResponsibility,
    memberDays,
    memberLastLogin,
    memberJoined
};

QString memberListText(const JsonObject& row, QStringView key) {
    const JsonValue value = row.value(key);
    if (value.isString())
        return value.toString();
    if (value.isNumber())
        return value.toNumber().text();
    return QString();
}

QStringList memberListRoleIds(const JsonObject& row) {
    QStringList ids;
    const JsonValue value = row.value(u"roleIds");
    if (value.isArray()) {
        for (const JsonValue& id : value.toArray()) {
            if (id.isString())
                ids << id.toString();
        }
    }
    return ids;
}

// Row actions outlive neither the page nor themselves: the action is copied into the task.
QCoro::Task<> memberListRun(QPointer<MemberListPage> page,
                            std::function<QCoro::Task<>(MemberListPage&)> action) {
    if (!page)
        co_return;
    auto task = action(*page);
    co_await std::move(task);
}

DataColumn memberListColumn(const QString& label, int width = 0) {
    DataColumn column;
    column.label = label;
    column.width = width;
    return column;
}

}  // namespace

MemberListPage::MemberListPage(Kind kind, BlocProvider& provider, AppClock& clock, QWidget* parent)
    : QWidget(parent)
    , _kind(kind)
    , _provider(provider)
    , _canRead(provider.userDetailBLoC().hasResource(QStringLiteral("sys_user_r")))
    , _canWrite(provider.userDetailBLoC().hasResource(QStringLiteral("sys_user_w")))
    , _listState(this)
    , _holder(SearchDataHolder::create()) {
    const bool current = kind == Kind::current;
    setObjectName(current ? QStringLiteral("userListPage") : QStringLiteral("userLeaveListPage"));
    _listState.didChangeDependencies();

    const bool withResponsibility = current;
    DataRowsBuilder rows = [withResponsibility](BasicDataSourceAsync&,
                                                const std::vector<JsonObject>& records) {
        QList<DataTableRow> out;
        for (const JsonObject& r : records) {
            const JsonValue days = r.value(u"useDays");
            QStringList cells{memberListText(r, u"username"), memberListText(r, u"name")};
            if (withResponsibility)
                cells << memberListText(r, u"responsibilityText");
            cells << (days.isNumber() ? days.toNumber().text() : QStringLiteral("0")) + QStringLiteral("天")
                  << memberListText(r, u"lastLogin") << memberListText(r, u"lastJoinDate");
            out.append(DataTableRow{r, cells});
        }
        return out;
    };
    _source = new BasicDataSourceAsync(_canRead,
                                       current ? QStringLiteral("core/sys/user/r/list_with_roles.ajax")
                                               : QStringLiteral("core/sys/user/r/list_leave.ajax"),
                                       std::move(rows), _holder, {}, this);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);

    TableSearchAreaConfig search;
    search.dataSource = _source;
    search.searchDataHolder = _holder;
    search.context = listSearchContext(provider, clock);
    search.itemsBuilder = [this](QWidget* parent) {
        auto refresh = [source = QPointer<BasicDataSourceAsync>(_source)] {
            if (source)
                source->refreshDatasource();
        };
        return QList<QWidget*>{
            new SearchText(_holder, QStringLiteral("like#username#3"), QStringLiteral("手机号"),
                           QStringLiteral("手机号查询"), refresh, {}, parent),
            new SearchText(_holder, QStringLiteral("like#name#3"), QStringLiteral("姓名"),
                           QStringLiteral("姓名查询"), refresh, {}, parent)};
    };
    if (current && _canWrite) {
        search.actions = [this](QWidget* parent) {
            auto* create = new QPushButton(QStringLiteral("创建用户"), parent);
            create->setObjectName(QStringLiteral("userListCreateButton"));
            create->setProperty("buttonStyle", QStringLiteral("filled"));
            connect(create, &QPushButton::clicked, this, [this] { startDetached(createUser()); });
            return QList<QWidget*>{create};
        };
    }
    _searchArea = new TableSearchArea(search, body);
    layout->addWidget(_searchArea);

    BasicDataTableConfig table;
    table.source = _source;
    table.columns = columns();
    table.hasResource = _canRead;
    table.minWidth = 800;
    table.fontSize = 13;
    table.dataRowHeight = 48;
    _table = new BasicDataTable(table, clock, body);
    layout->addWidget(_table, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_listState.workspaceListContent(body));
}

MemberListPage::~MemberListPage() {
    // The table follows the source until it goes: it goes first.
    delete _table;
    _source->dispose();
}

QList<DataColumn> MemberListPage::columns() {
    QList<DataColumn> list{memberListColumn(QStringLiteral("手机号")),
                           memberListColumn(QStringLiteral("姓名"))};
    if (_kind == Kind::current)
        list << memberListColumn(QStringLiteral("通用职责"));
    list << memberListColumn(QStringLiteral("累积登录")) << memberListColumn(QStringLiteral("最后登录"))
         << memberListColumn(QStringLiteral("加入时间"));
    if (_kind == Kind::current) {
        DataColumn roles = memberListColumn(QStringLiteral("授权角色"), 400);
        roles.cellWidget = [this](const DataTableRow& row, int, QWidget* parent) {
            return roleCell(row, parent);
        };
        list << roles;
    }
    DataColumn status = memberListColumn(QStringLiteral("状态"), 80);
    status.cellWidget = [this](const DataTableRow& row, int, QWidget* parent) {
        return statusCell(row, parent);
    };
    list << status;
    DataColumn actions = memberListColumn(QStringLiteral("操作"), _kind == Kind::current ? 220 : 180);
    actions.cellWidget = [this](const DataTableRow& row, int, QWidget* parent) {
        return actionCell(row, parent);
    };
    list << actions;
    return list;
}

QString MemberListPage::buildRoleName(const QString& roleId) const {
    LocalBLoC* roles = _provider.local(QStringLiteral("role"));
    const BasicLocalVoPtr record = roles ? roles->get(roleId) : nullptr;
    // An id the dictionary lacks is not a super-administrator: say that it is unknown.
    if (!record)
        return QStringLiteral("未知角色");
    const auto role = std::dynamic_pointer_cast<RoleVo>(record);
    return role && role->nameCn ? *role->nameCn : QStringLiteral("超级管理员");
}

QWidget* MemberListPage::roleCell(const DataTableRow& row, QWidget* parent) const {
    const QStringList ids = memberListRoleIds(row.record);
    if (ids.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("无"), parent);
        none->setObjectName(QStringLiteral("userRoleNone"));
        return none;
    }
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("userRoleTags"));
    area->setFrameShape(QFrame::NoFrame);
    area->setFixedHeight(32);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* strip = new QWidget(area);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(5);
    QString tooltip;
    for (const QString& id : ids) {
        const QString name = buildRoleName(id);
        tooltip += name + QStringLiteral(" | ");
        auto* tag = new QLabel(name, strip);
        tag->setObjectName(QStringLiteral("userRoleTag"));
        tag->setStyleSheet(
            QStringLiteral("QLabel { background: #FFEFF4FF; color: #FF2563EB; border: 1px solid "
                           "#FFC7D7FE; border-radius: 3px; padding: 0 6px; font-size: 12px; }"));
        layout->addWidget(tag);
    }
    layout->addStretch();
    area->setWidget(strip);
    area->setToolTip(tooltip);
    return area;
}

QWidget* MemberListPage::statusCell(const DataTableRow& row, QWidget* parent) const {
    const QString sts = memberListText(row.record, u"sts");
    auto* label = new ShowDic(QStringLiteral("sys_user_sts"),
                              sts.isEmpty() ? std::nullopt : std::optional(sts), false, {}, parent);
    label->setObjectName(QStringLiteral("userStatus"));
    label->setStyleSheet(sts == u"Y" ? QStringLiteral("color: #FF16A34A;")
                                     : QStringLiteral("color: #FFF97316;"));
    return label;
}

QWidget* MemberListPage::actionCell(const DataTableRow& row, QWidget* parent) {
    QPointer<MemberListPage> self(this);
    const QString id = memberListText(row.record, u"id");
    QList<RowButtonItem> items;
    if (_kind == Kind::current) {
        if (_canWrite) {
            UserNodeVo user;
            try {
                user = UserNodeVo::fromJson(JsonValue(row.record));
            } catch (...) {
                debugPrint(QStringLiteral("成员记录无法读取: ") + describeError(std::current_exception()));
            }
            items.append({QStringLiteral("权限编辑"), {}, [self, user] {
                              return memberListRun(
                                  self, [user](MemberListPage& page) { return page.editUser(user); });
                          }});
        }
        const std::optional<QString> name = row.record.value(u"name").isString()
                                                ? std::optional(row.record.value(u"name").toString())
                                                : std::nullopt;
        items.append({QStringLiteral("职责"), {}, [self, id, name] {
                          return memberListRun(self, [id, name](MemberListPage& page) {
                              return page.editResponsibility(id, name);
                          });
                      }});
        if (_canWrite) {
            items.append({QStringLiteral("解聘"), {}, [self, id] {
                              return memberListRun(self,
                                                   [id](MemberListPage& page) { return page.quit(id); });
                          }});
        }
    } else if (_canWrite) {
        items.append({QStringLiteral("返聘"), {}, [self, id] {
                          return memberListRun(self,
                                               [id](MemberListPage& page) { return page.joinBack(id); });
                      }});
    }
    auto* buttons = new TableRowButton(3, items, parent);
    buttons->setObjectName(QStringLiteral("userRowActions"));
    return buttons;
}

void MemberListPage::reload() {
    if (_listState.workspaceReadAlive())
        _source->refreshDatasource();
}

QCoro::Task<> MemberListPage::openDialog(std::function<QWidget*(QWidget*)> builder, bool barrierDismissible) {
    QPointer<MemberListPage> self(this);
    auto dialog = _listState.showListBusinessDialog(std::move(builder), barrierDismissible);
    const std::optional<QVariant> result = co_await std::move(dialog);
    if (self && result && result->toBool())
        self->reload();
}

QCoro::Task<> MemberListPage::createUser() {
    BlocProvider* provider = &_provider;
    std::function<QWidget*(QWidget*)> builder = [provider](QWidget* parent) -> QWidget* {
        return new UpdateUserDialog(*provider, std::nullopt, parent);
    };
    auto task = openDialog(std::move(builder), true);
    co_await std::move(task);
}

QCoro::Task<> MemberListPage::editUser(UserNodeVo user) {
    BlocProvider* provider = &_provider;
    std::function<QWidget*(QWidget*)> builder = [provider, user](QWidget* parent) -> QWidget* {
        return new UpdateUserDialog(*provider, user, parent);
    };
    auto task = openDialog(std::move(builder), true);
    co_await std::move(task);
}

QCoro::Task<> MemberListPage::editResponsibility(QString userId, std::optional<QString> name) {
    BlocProvider* provider = &_provider;
    std::function<QWidget*(QWidget*)> builder = [provider, userId, name](QWidget* parent) -> QWidget* {
        return new UserResponsibilityDialog(*provider, userId, name, parent);
    };
    auto task = openDialog(std::move(builder), false);
    co_await std::move(task);
}

QCoro::Task<> MemberListPage::quit(QString userId) {
    QPointer<MemberListPage> self(this);
    auto request =
        DaoUtils::postByUrl(QStringLiteral("core/sys/user/w/quit.do"), QStringLiteral("是否确认解聘该用户？"),
                            JsonObject{{QStringLiteral("listid"), userId}});
    const std::optional<CommonMessage> reply = co_await std::move(request);
    if (self && reply && reply->success)
        self->reload();
}

QCoro::Task<> MemberListPage::joinBack(QString userId) {
    QPointer<MemberListPage> self(this);
    auto request = DaoUtils::postByUrl(QStringLiteral("core/sys/user/w/join_back.do"),
                                       QStringLiteral("是否确认返聘该用户？"),
                                       JsonObject{{QStringLiteral("listid"), userId}});
    const std::optional<CommonMessage> reply = co_await std::move(request);
    if (self && reply && reply->success)
        self->reload();
}

void MemberListPage::registerRoutes(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("UserListPage"), [](const RoutePageContext&, QWidget* parent) {
        return static_cast<QWidget*>(new UserListPage(BlocProvider::of(parent), AppClock::system(), parent));
    });
    screens.registerScreen(QStringLiteral("UserLeaveListPage"), [](const RoutePageContext&, QWidget* parent) {
        return static_cast<QWidget*>(
            new UserLeaveListPage(BlocProvider::of(parent), AppClock::system(), parent));
    });
}
