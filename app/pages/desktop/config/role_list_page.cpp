#include "pages/desktop/config/role_list_page.h"

#include "pages/desktop/table/list_page_frame.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/common/search_data/search_vo.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/data_table/table_row_button.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "dao/common_dao.h"
#include "dao/dao_utils.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/app_text_styles.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int roleListLeafRole = Qt::UserRole + 1;

QString roleListText(const JsonObject& row, QStringView key) {
    const JsonValue value = row.value(key);
    return value.isString() ? value.toString() : QString();
}

QCoro::Task<> roleListRun(QPointer<RoleListPage> page, std::function<QCoro::Task<>(RoleListPage&)> action) {
    if (!page)
        co_return;
    auto task = action(*page);
    co_await std::move(task);
}

DataColumn roleListColumn(const QString& label, int width = 0) {
    DataColumn column;
    column.label = label;
    column.width = width;
    return column;
}

}  // namespace

QList<PermissionModule> buildPermissionTree(const JsonArray& groups) {
    QList<PermissionModule> modules;
    for (const JsonValue& group : groups) {
        if (!group.isArray())
            continue;
        for (const JsonValue& record : group.toArray()) {
            const JsonObject* right = record.asObject();
            if (!right)
                continue;
            const QString module = roleListText(*right, u"nameModule");
            auto it = std::find_if(modules.begin(), modules.end(),
                                   [&](const PermissionModule& m) { return m.name == module; });
            if (it == modules.end()) {
                const JsonValue lvl = right->value(u"lvl");
                modules.append({module, lvl.isNumber() ? lvl.toNumber().toInt() : 0, {}});
                it = modules.end() - 1;
            }
            it->leaves.append({roleListText(*right, u"id"), roleListText(*right, u"nameCn")});
        }
    }
    std::stable_sort(
        modules.begin(), modules.end(),
        [](const PermissionModule& a, const PermissionModule& b) { return a.sortKey < b.sortKey; });
    return modules;
}

QCoro::Task<QList<PermissionModule>> loadPermissionTree() {
    try {
        auto request = CommonDao::loadList(QStringLiteral("core/security/role/resource/r/list.ajax"));
        const std::optional<JsonArray> groups = co_await std::move(request);
        co_return groups ? buildPermissionTree(*groups) : QList<PermissionModule>();
    } catch (...) {
        debugPrint(QStringLiteral("读取权限列表失败: ") + describeError(std::current_exception()));
        co_return QList<PermissionModule>();
    }
}

// ---- RoleListPage -----------------------------------------------------------------------

RoleListPage::RoleListPage(BlocProvider& provider, AppClock& clock, QWidget* parent)
    : QWidget(parent)
    , _provider(provider)
    , _canRead(provider.userDetailBLoC().hasResource(QStringLiteral("busi_role_r")))
    , _canWrite(provider.userDetailBLoC().hasResource(QStringLiteral("busi_role_w")))
    , _listState(this)
    , _holder(SearchDataHolder::create()) {
    setObjectName(QStringLiteral("roleListPage"));
    _listState.didChangeDependencies();

    DataRowsBuilder rows = [](BasicDataSourceAsync&, const std::vector<JsonObject>& records) {
        QList<DataTableRow> out;
        for (const JsonObject& r : records)
            out.append(DataTableRow{r, {roleListText(r, u"nameCn"), QString(), roleListText(r, u"memo")}});
        return out;
    };
    _source = new BasicDataSourceAsync(_canRead, QStringLiteral("core/security/role/r/list.ajax"),
                                       std::move(rows), _holder, {}, this);

    auto* body = new QWidget(this);
    auto* layout = new QHBoxLayout(body);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);

    _tree = new QTreeWidget(body);
    _tree->setObjectName(QStringLiteral("roleResourceTree"));
    _tree->setHeaderHidden(true);
    _tree->setFixedWidth(240);
    connect(_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QString id = item->data(0, roleListLeafRole).toString();
        if (!id.isEmpty())
            chooseResource(id, item->text(0));
    });
    layout->addWidget(_tree);

    auto* right = new QVBoxLayout();
    right->setSpacing(8);
    TableSearchAreaConfig search;
    search.dataSource = _source;
    search.searchDataHolder = _holder;
    search.context = listSearchContext(provider, clock);
    search.itemsBuilder = [this, context = search.context](QWidget* parent) {
        auto refresh = [source = QPointer<BasicDataSourceAsync>(_source)] {
            if (source)
                source->refreshDatasource();
        };
        return QList<QWidget*>{
            new SearchText(_holder, QStringLiteral("like#nameCn#3"), QStringLiteral("角色名"),
                           QStringLiteral("角色名查询"), refresh, {}, parent),
            makeSearchDictionary(_holder, QStringLiteral("simple#type"), QStringLiteral("类型"),
                                 QStringLiteral("role_type"), QStringLiteral("类型查询"), refresh, context,
                                 std::nullopt, parent)};
    };
    if (_canWrite) {
        search.actions = [this](QWidget* parent) {
            auto* create = new QPushButton(QStringLiteral("创建角色"), parent);
            create->setObjectName(QStringLiteral("roleListCreateButton"));
            create->setProperty("buttonStyle", QStringLiteral("filled"));
            connect(create, &QPushButton::clicked, this, [this] { startDetached(openRole(std::nullopt)); });
            return QList<QWidget*>{create};
        };
    }
    _searchArea = new TableSearchArea(search, body);
    right->addWidget(_searchArea);

    BasicDataTableConfig table;
    table.source = _source;
    table.columns = columns();
    table.hasResource = _canRead;
    table.minWidth = 600;
    table.fontSize = 13;
    table.dataRowHeight = 48;
    _table = new BasicDataTable(table, clock, body);
    right->addWidget(_table, 1);
    layout->addLayout(right, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_listState.workspaceListContent(body));

    startDetached(loadRoleList());
}

RoleListPage::~RoleListPage() {
    // The table follows the source until it goes: it goes first.
    delete _table;
    _source->dispose();
}

QCoro::Task<> RoleListPage::loadRoleList() {
    QPointer<RoleListPage> self(this);
    const QList<PermissionModule> modules = co_await loadPermissionTree();
    if (!self)
        co_return;
    for (const PermissionModule& module : modules) {
        auto* top = new QTreeWidgetItem(_tree, QStringList{module.name});
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        for (const PermissionLeaf& leaf : module.leaves) {
            auto* item = new QTreeWidgetItem(top, QStringList{leaf.nameCn});
            item->setData(0, roleListLeafRole, leaf.id);
        }
        top->setExpanded(true);
    }
    _treeLoaded = true;
}

void RoleListPage::chooseResource(const QString& id, const QString& nameCn) {
    _holder->set(std::make_shared<SearchVo>(QStringLiteral("resourceId"), QStringLiteral("权限查询"), nameCn,
                                            JsonValue(id)));
    _source->refreshDatasource();
}

QList<DataColumn> RoleListPage::columns() {
    DataColumn type = roleListColumn(QStringLiteral("类型"));
    type.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        const QString code = roleListText(row.record, u"type");
        return new ShowDic(QStringLiteral("role_type"), code.isEmpty() ? std::nullopt : std::optional(code),
                           false, {}, parent);
    };
    DataColumn actions = roleListColumn(QStringLiteral("操作"), 180);
    actions.cellWidget = [this](const DataTableRow& row, int, QWidget* parent) {
        return actionCell(row, parent);
    };
    return {roleListColumn(QStringLiteral("角色名")), type, roleListColumn(QStringLiteral("备注")), actions};
}

QWidget* RoleListPage::actionCell(const DataTableRow& row, QWidget* parent) {
    QPointer<RoleListPage> self(this);
    const QString id = roleListText(row.record, u"id");
    QList<RowButtonItem> items;
    if (_canWrite) {
        items.append({QStringLiteral("编辑"), {}, [self, id] {
                          return roleListRun(self, [id](RoleListPage& page) { return page.openRole(id); });
                      }});
        RowButtonItem remove{QStringLiteral("删除"), {}, [self, id] {
                                 return roleListRun(self,
                                                    [id](RoleListPage& page) { return page.deleteRole(id); });
                             }};
        remove.disabled = roleListText(row.record, u"type") == u"D";
        items.append(remove);
    }
    auto* buttons = new TableRowButton(2, items, parent);
    buttons->setObjectName(QStringLiteral("roleRowActions"));
    return buttons;
}

void RoleListPage::reload() {
    if (_listState.workspaceReadAlive())
        _source->refreshDatasource();
}

QCoro::Task<> RoleListPage::openRole(std::optional<QString> roleId) {
    QPointer<RoleListPage> self(this);
    std::function<QWidget*(QWidget*)> builder = [roleId](QWidget* parent) -> QWidget* {
        return new UpdateRoleDialog(roleId, parent);
    };
    auto dialog = _listState.showListBusinessDialog(std::move(builder));
    const std::optional<QVariant> result = co_await std::move(dialog);
    if (self && result && result->toBool())
        self->reload();
}

QCoro::Task<> RoleListPage::deleteRole(QString roleId) {
    QPointer<RoleListPage> self(this);
    auto request = DaoUtils::postByUrl(QStringLiteral("core/security/role/w/disable_list.do"),
                                       QStringLiteral("是否确认删除该角色？"),
                                       JsonObject{{QStringLiteral("listid"), roleId}});
    const std::optional<CommonMessage> reply = co_await std::move(request);
    if (self && reply && reply->success)
        self->reload();
}

void RoleListPage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("RoleListPage"), [](const RoutePageContext&, QWidget* parent) {
        return static_cast<QWidget*>(new RoleListPage(BlocProvider::of(parent), AppClock::system(), parent));
    });
}

// ---- UpdateRoleDialog ---------------------------------------------------------------------

UpdateRoleDialog::UpdateRoleDialog(std::optional<QString> roleId, QWidget* parent)
    : QWidget(parent), _roleId(std::move(roleId)), _isEdit(_roleId.has_value()) {
    setObjectName(QStringLiteral("updateRoleDialog"));
    setMaximumSize(900, 650);
    setMinimumSize(760, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CommonDialogTitle::Config title;
    title.title = _isEdit ? QStringLiteral("编辑角色") : QStringLiteral("添加角色");
    title.onClose = [this] {
        Q_EMIT completed(QVariant());
        completeWorkspaceControl(this);
    };
    layout->addWidget(new CommonDialogTitle(title, this));

    auto* body = new QHBoxLayout();
    body->setContentsMargins(24, 12, 24, 12);
    body->setSpacing(20);
    auto* left = new QVBoxLayout();
    auto* nameCaption = new QLabel(QStringLiteral("<span style='color:#D13438'>*</span> 角色名"), this);
    left->addWidget(nameCaption);
    _name = new QLineEdit(this);
    _name->setObjectName(QStringLiteral("roleDialogName"));
    connect(_name, &QLineEdit::textEdited, this, [this](const QString& text) { _roleVo.nameCn = text; });
    left->addWidget(_name);
    _nameMessage = new QLabel(this);
    _nameMessage->setObjectName(QStringLiteral("roleDialogNameMessage"));
    _nameMessage->setStyleSheet(QStringLiteral("color: #FFD13438;"));
    _nameMessage->hide();
    left->addWidget(_nameMessage);
    left->addWidget(new QLabel(QStringLiteral("备注"), this));
    _memo = new QLineEdit(this);
    _memo->setObjectName(QStringLiteral("roleDialogMemo"));
    connect(_memo, &QLineEdit::textEdited, this, [this](const QString& text) { _roleVo.memo = text; });
    left->addWidget(_memo);
    _refusal = new QLabel(this);
    _refusal->setObjectName(QStringLiteral("roleDialogRefusal"));
    _refusal->setWordWrap(true);
    _refusal->setStyleSheet(QStringLiteral("color: #FFD13438;"));
    _refusal->hide();
    left->addWidget(_refusal);
    left->addStretch();
    body->addLayout(left, 1);
    auto* rightSide = new QVBoxLayout();
    auto* caption = new QLabel(QStringLiteral("关联权限："), this);
    caption->setFont(AppTextStyles::bodyStrong().font);
    rightSide->addWidget(caption);
    _tree = new QTreeWidget(this);
    _tree->setObjectName(QStringLiteral("roleDialogTree"));
    _tree->setHeaderHidden(true);
    connect(_tree, &QTreeWidget::itemChanged, this, [this] { readTicks(); });
    rightSide->addWidget(_tree, 1);
    body->addLayout(rightSide, 2);
    layout->addLayout(body, 1);

    AsyncCommonDialogButton::Config footer;
    footer.onCancel = [this] {
        Q_EMIT completed(QVariant());
        completeWorkspaceControl(this);
    };
    footer.submitText = QStringLiteral("保存");
    footer.onSubmit = [this] { return save(); };
    layout->addWidget(new AsyncCommonDialogButton(footer, this));

    startDetached(start());
}

bool UpdateRoleDialog::alive() const {
    return isWidgetMounted(this);
}

QCoro::Task<> UpdateRoleDialog::start() {
    QPointer<UpdateRoleDialog> self(this);
    if (_isEdit) {
        std::optional<JsonObject> body;
        try {
            auto request = CommonDao::load(QStringLiteral("core/security/role/r/load.ajax?rid=") + *_roleId);
            body = co_await std::move(request);
        } catch (...) {
            debugPrint(QStringLiteral("读取角色失败: ") + describeError(std::current_exception()));
        }
        if (!self || !alive())
            co_return;
        if (body) {
            try {
                _roleVo = RoleVo::fromJson(JsonValue(*body));
                _roleLoaded = true;
            } catch (...) {
                debugPrint(QStringLiteral("读取角色失败: ") + describeError(std::current_exception()));
            }
        }
        if (_roleLoaded) {
            for (const ResourceVo& resource : _roleVo.resourceList.value_or(std::vector<ResourceVo>())) {
                _selectedIds.insert(resource.id);
                if (resource.name == u"0")
                    _lockedIds.insert(resource.id);
            }
            _name->setText(_roleVo.nameCn.value_or(QString()));
            _memo->setText(_roleVo.memo.value_or(QString()));
        }
    }
    const QList<PermissionModule> modules = co_await loadPermissionTree();
    if (!self || !alive())
        co_return;
    fillTree(modules);
    _ready = true;
}

void UpdateRoleDialog::fillTree(const QList<PermissionModule>& modules) {
    const QSignalBlocker block(_tree);
    for (const PermissionModule& module : modules) {
        auto* top = new QTreeWidgetItem(_tree, QStringList{module.name});
        top->setData(0, roleListLeafRole + 1, module.name);
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        top->setFlags(top->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        for (const PermissionLeaf& leaf : module.leaves) {
            auto* item = new QTreeWidgetItem(top, QStringList{leaf.nameCn});
            item->setData(0, roleListLeafRole, leaf.id);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, _selectedIds.contains(leaf.id) ? Qt::Checked : Qt::Unchecked);
            if (_lockedIds.contains(leaf.id))
                item->setDisabled(true);
        }
        top->setExpanded(true);
    }
}

QTreeWidgetItem* UpdateRoleDialog::leaf(const QString& id) const {
    for (int i = 0; i < _tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = _tree->topLevelItem(i);
        for (int j = 0; j < top->childCount(); ++j) {
            if (top->child(j)->data(0, roleListLeafRole).toString() == id)
                return top->child(j);
        }
    }
    return nullptr;
}

QTreeWidgetItem* UpdateRoleDialog::module(const QString& name) const {
    for (int i = 0; i < _tree->topLevelItemCount(); ++i) {
        if (_tree->topLevelItem(i)->text(0) == name)
            return _tree->topLevelItem(i);
    }
    return nullptr;
}

void UpdateRoleDialog::readTicks() {
    // Only rights are taken; a locked right stays ticked whatever its module does.
    QSet<QString> ticked;
    for (int i = 0; i < _tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = _tree->topLevelItem(i);
        for (int j = 0; j < top->childCount(); ++j) {
            QTreeWidgetItem* item = top->child(j);
            const QString id = item->data(0, roleListLeafRole).toString();
            if (_lockedIds.contains(id) && item->checkState(0) != Qt::Checked) {
                const QSignalBlocker block(_tree);
                item->setCheckState(0, Qt::Checked);
            }
            if (!id.isEmpty() && item->checkState(0) == Qt::Checked)
                ticked.insert(id);
        }
    }
    _selectedIds = ticked;
}

QCoro::Task<> UpdateRoleDialog::save() {
    QPointer<UpdateRoleDialog> self(this);
    _refusal->hide();
    const bool empty = _roleVo.nameCn.value_or(QString()).isEmpty();
    _nameMessage->setText(empty ? QStringLiteral("此字段为必填项") : QString());
    _nameMessage->setVisible(empty);
    if (empty)
        co_return;
    // Saving a role that never loaded would overwrite it with an empty one.
    if (_isEdit && !_roleLoaded) {
        _refusal->setText(QStringLiteral("未能读取该角色，保存会覆盖其现有设置；请关闭后重新打开再保存"));
        _refusal->show();
        InfoUtils::error(_refusal->text());
        co_return;
    }
    std::vector<QString> ids;
    for (const QString& id : _selectedIds) {
        if (!_lockedIds.contains(id))
            ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    _roleVo.resourceIds = std::move(ids);
    _roleVo.resourceList.reset();
    CommonMessage reply;
    try {
        auto request = CommonDao::doSave(_isEdit ? QStringLiteral("core/security/role/w/update.do")
                                                 : QStringLiteral("core/security/role/w/insert.do"),
                                         _roleVo);
        reply = co_await std::move(request);
    } catch (...) {
        debugPrint(QStringLiteral("保存角色失败: ") + describeError(std::current_exception()));
        co_return;
    }
    if (!self || !alive() || !reply.success)
        co_return;
    InfoUtils::success(reply.message);
    Q_EMIT completed(QVariant(true));
    completeWorkspaceControl(this, QVariant(true));
}
