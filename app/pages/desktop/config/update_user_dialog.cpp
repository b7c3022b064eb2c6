#include "pages/desktop/config/update_user_dialog.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/navigator.h"
#include "dao/common_dao.h"
#include "model/sys/role_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "utils/app_text_styles.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QLabel* updateUserDialogCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(AppTextStyles::bodyStrong().font);
    return label;
}

}  // namespace

const QList<AreaAuthKeyInfo>& areaAuthKeys() {
    static const QList<AreaAuthKeyInfo> keys{
        {AreaAuthKey::purchase, u"purchase", u"采购入/退"},
        {AreaAuthKey::outwarehs, u"outwarehs", u"出/领料"},
        {AreaAuthKey::addTask, u"addTask", u"派工"},
        {AreaAuthKey::inwarehs, u"inwarehs", u"报工"},
        {AreaAuthKey::order, u"order", u"发货"},
        {AreaAuthKey::allocation, u"allocation", u"调拨"},
        {AreaAuthKey::repair, u"repair", u"返工"},
        {AreaAuthKey::outsource, u"outsource", u"委外"},
        {AreaAuthKey::inventory, u"inventory", u"盘存"},
        {AreaAuthKey::scrap, u"scrap", u"报废"},
    };
    return keys;
}

QList<AreaAuthColumn> areaAuthColumn() {
    QList<AreaAuthColumn> columns{{QStringLiteral("辖区"), QString(), 2},
                                  {QStringLiteral("全选"), QString(), 1}};
    for (const AreaAuthKeyInfo& info : areaAuthKeys()) {
        const QString label = QString::fromUtf16(info.label);
        columns.append({label, QString::fromUtf16(info.name), label.size() < 3 ? 1.0 : 1.2});
    }
    return columns;
}

// ---- ManagerAreaAuth ------------------------------------------------------------------

ManagerAreaAuth::ManagerAreaAuth(ManagedAreaVo a) : area(std::move(a)), areaId(area.id.value_or(QString())) {}

bool ManagerAreaAuth::selectAll() const {
    return std::all_of(areaAuthKeys().begin(), areaAuthKeys().end(), [this](const AreaAuthKeyInfo& info) {
        return keys.contains(QString::fromUtf16(info.name));
    });
}

void ManagerAreaAuth::setSelectAll(bool on) {
    keys.clear();
    if (on) {
        for (const AreaAuthKeyInfo& info : areaAuthKeys())
            keys.append(QString::fromUtf16(info.name));
    }
}

void ManagerAreaAuth::set(const QString& name, bool on) {
    if (on) {
        if (!keys.contains(name))
            keys.append(name);
    } else {
        keys.removeAll(name);
    }
}

AuthKeyDomainVo ManagerAreaAuth::toDomainVo() const {
    AuthKeyDomainVo vo;
    vo.authId = areaId;
    vo.authKeys = std::vector<QString>(keys.begin(), keys.end());
    return vo;
}

// ---- UpdateUserDialog -----------------------------------------------------------------

UpdateUserDialog::UpdateUserDialog(BlocProvider& provider, std::optional<UserNodeVo> user, QWidget* parent)
    : QWidget(parent), _provider(provider), _user(std::move(user)), _isEdit(_user && _user->id) {
    setObjectName(QStringLiteral("updateUserDialog"));
    setMaximumWidth(900);
    setMinimumWidth(760);

    _userJoinVo.isAdd = false;
    _userJoinVo.isPartnerAccount = false;
    if (_isEdit) {
        _userJoinVo.username = _user->username;
        _userJoinVo.viewname = _user->name;
        _userJoinVo.groupId = _user->groupId;
        _userJoinVo.roles = _user->roleIds.value_or(std::vector<QString>());
    } else {
        _userJoinVo.roles = std::vector<QString>();
    }

    // Enabled managed areas by type; areas without a type go last.
    std::vector<ManagedAreaVo> areas;
    if (LocalBLoC* local = _provider.local(QStringLiteral("managedArea"))) {
        for (const BasicLocalVoPtr& record : local->valuesEnabled()) {
            if (auto area = std::dynamic_pointer_cast<ManagedAreaVo>(record))
                areas.push_back(*area);
        }
    }
    std::stable_sort(areas.begin(), areas.end(), [](const ManagedAreaVo& a, const ManagedAreaVo& b) {
        if (a.type.has_value() != b.type.has_value())
            return a.type.has_value();
        return a.type && b.type && *a.type < *b.type;
    });
    for (ManagedAreaVo& area : areas)
        _areaAuths.append(ManagerAreaAuth(std::move(area)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CommonDialogTitle::Config title;
    title.title = _isEdit ? QStringLiteral("编辑用户") : QStringLiteral("添加用户");
    title.onClose = [this] {
        Q_EMIT completed(QVariant());
        completeWorkspaceControl(this);
    };
    layout->addWidget(new CommonDialogTitle(title, this));

    auto* body = new QWidget(this);
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(24, 16, 24, 16);
    form->setSpacing(12);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addWidget(updateUserDialogCaption(QStringLiteral("手机号码"), body), 0, 0);
    grid->addWidget(updateUserDialogCaption(QStringLiteral("姓名"), body), 1, 0);
    if (_isEdit) {
        auto* phone = new QLabel(_userJoinVo.username.value_or(QString()), body);
        phone->setObjectName(QStringLiteral("userDialogUsernameText"));
        grid->addWidget(phone, 0, 1);
        auto* name = new QLabel(_userJoinVo.viewname.value_or(QString()), body);
        name->setObjectName(QStringLiteral("userDialogViewnameText"));
        grid->addWidget(name, 1, 1);
    } else {
        auto* phoneBox = new QWidget(body);
        auto* phoneLayout = new QVBoxLayout(phoneBox);
        phoneLayout->setContentsMargins(0, 0, 0, 0);
        phoneLayout->setSpacing(2);
        _usernameInput = new QLineEdit(phoneBox);
        _usernameInput->setObjectName(QStringLiteral("userDialogUsername"));
        connect(_usernameInput, &QLineEdit::textEdited, this,
                [this](const QString& text) { _userJoinVo.username = text; });
        _usernameMessage = new QLabel(phoneBox);
        _usernameMessage->setObjectName(QStringLiteral("userDialogUsernameMessage"));
        _usernameMessage->setStyleSheet(QStringLiteral("color: #FFD13438;"));
        _usernameMessage->hide();
        phoneLayout->addWidget(_usernameInput);
        phoneLayout->addWidget(_usernameMessage);
        grid->addWidget(phoneBox, 0, 1);
        auto* name = new QLineEdit(body);
        name->setObjectName(QStringLiteral("userDialogViewname"));
        connect(name, &QLineEdit::textEdited, this,
                [this](const QString& text) { _userJoinVo.viewname = text; });
        grid->addWidget(name, 1, 1);
    }
    grid->setColumnStretch(1, 1);
    form->addLayout(grid);

    form->addWidget(updateUserDialogCaption(QStringLiteral("设置角色："), body));
    _roles = new QWidget(body);
    _roles->setObjectName(QStringLiteral("userDialogRoles"));
    form->addWidget(_roles);
    buildRoles();

    auto* switchRow = new QHBoxLayout();
    switchRow->addWidget(updateUserDialogCaption(QStringLiteral("辖区权限"), body));
    _switch = new QCheckBox(QStringLiteral("不限制"), body);
    _switch->setObjectName(QStringLiteral("userDialogAreaSwitch"));
    connect(_switch, &QCheckBox::toggled, this, [this](bool on) { setAreaRestricted(on); });
    switchRow->addWidget(_switch);
    switchRow->addStretch();
    form->addLayout(switchRow);

    _areaTable = new QWidget(body);
    _areaTable->setObjectName(QStringLiteral("userDialogAreaTable"));
    form->addWidget(_areaTable);
    rebuildAreaTable();

    _refusal = new QLabel(body);
    _refusal->setObjectName(QStringLiteral("userDialogRefusal"));
    _refusal->setWordWrap(true);
    _refusal->setStyleSheet(QStringLiteral("color: #FFD13438;"));
    _refusal->hide();
    form->addWidget(_refusal);
    form->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    AsyncCommonDialogButton::Config footer;
    footer.onCancel = [this] {
        Q_EMIT completed(QVariant());
        completeWorkspaceControl(this);
    };
    footer.submitText = QStringLiteral("保存");
    footer.onSubmit = [this] { return save(); };
    _footer = new AsyncCommonDialogButton(footer, this);
    layout->addWidget(_footer);

    if (_isEdit)
        startDetached(loadAuth());
}

QPushButton* UpdateUserDialog::saveButton() const {
    return _footer->footer()->submitButton();
}

bool UpdateUserDialog::alive() const {
    return isWidgetMounted(this);
}

void UpdateUserDialog::buildRoles() {
    auto* layout = new QGridLayout(_roles);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(16);
    LocalBLoC* local = _provider.local(QStringLiteral("role"));
    int index = 0;
    for (const BasicLocalVoPtr& record : local ? local->valuesEnabled() : LocalBLoC::RecordList()) {
        auto role = std::dynamic_pointer_cast<RoleVo>(record);
        QWidget* cell;
        if (!record->id) {
            cell = new QLabel(QStringLiteral("请同步本地数据"), _roles);
        } else {
            const QString id = *record->id;
            auto* box = new QCheckBox(role && role->nameCn ? *role->nameCn : QStringLiteral("无"), _roles);
            box->setObjectName(QStringLiteral("userDialogRole-") + id);
            const auto& roles = _userJoinVo.roles;
            box->setChecked(roles && std::find(roles->begin(), roles->end(), id) != roles->end());
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
                if (!_userJoinVo.roles)
                    _userJoinVo.roles = std::vector<QString>();
                auto& roles = *_userJoinVo.roles;
                if (on)
                    roles.push_back(id);
                else
                    roles.erase(std::remove(roles.begin(), roles.end(), id), roles.end());
            });
            _roleBoxes.append({id, box});
            cell = box;
        }
        layout->addWidget(cell, index / 5, index % 5);
        ++index;
    }
}

QCheckBox* UpdateUserDialog::roleBox(const QString& roleId) const {
    for (const auto& [id, box] : _roleBoxes) {
        if (id == roleId)
            return box;
    }
    return nullptr;
}

QCheckBox* UpdateUserDialog::areaBox(int row, const QString& key) const {
    if (row < 0 || row >= _areaBoxes.size())
        return nullptr;
    if (key.isEmpty())
        return _areaBoxes[row].value(0);
    for (int i = 0; i < areaAuthKeys().size(); ++i) {
        if (key == QString::fromUtf16(areaAuthKeys()[i].name))
            return _areaBoxes[row].value(i + 1);
    }
    return nullptr;
}

void UpdateUserDialog::setAreaRestricted(bool on) {
    _areaRestricted = on;
    if (_switch->isChecked() != on) {
        const QSignalBlocker block(_switch);
        _switch->setChecked(on);
    }
    _switch->setText(on ? QStringLiteral("限制权限") : QStringLiteral("不限制"));
    _areaTable->setVisible(on);
}

void UpdateUserDialog::rebuildAreaTable() {
    auto* grid = new QGridLayout(_areaTable);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    const QList<AreaAuthColumn> columns = areaAuthColumn();
    for (int c = 0; c < columns.size(); ++c) {
        auto* head = new QLabel(columns[c].title, _areaTable);
        head->setFont(AppTextStyles::bodyStrong().font);
        grid->addWidget(head, 0, c);
        grid->setColumnStretch(c, static_cast<int>(columns[c].flex * 10));
    }
    for (int r = 0; r < _areaAuths.size(); ++r) {
        grid->addWidget(new QLabel(_areaAuths[r].area.name.value_or(QString()), _areaTable), r + 1, 0);
        QList<QCheckBox*> boxes;
        auto* all = new QCheckBox(_areaTable);
        all->setObjectName(QStringLiteral("userDialogAreaAll-%1").arg(r));
        connect(all, &QCheckBox::clicked, this, [this, r](bool on) {
            _areaAuths[r].setSelectAll(on);
            refreshAreaRow(r);
        });
        grid->addWidget(all, r + 1, 1);
        boxes.append(all);
        for (int k = 0; k < areaAuthKeys().size(); ++k) {
            const QString name = QString::fromUtf16(areaAuthKeys()[k].name);
            auto* box = new QCheckBox(_areaTable);
            box->setObjectName(QStringLiteral("userDialogArea-%1-%2").arg(r).arg(name));
            connect(box, &QCheckBox::clicked, this, [this, r, name](bool on) {
                _areaAuths[r].set(name, on);
                refreshAreaRow(r);
            });
            grid->addWidget(box, r + 1, k + 2);
            boxes.append(box);
        }
        _areaBoxes.append(boxes);
        refreshAreaRow(r);
    }
    _areaTable->setVisible(_areaRestricted);
}

void UpdateUserDialog::refreshAreaRow(int row) {
    const ManagerAreaAuth& auth = _areaAuths[row];
    const QList<QCheckBox*>& boxes = _areaBoxes[row];
    boxes[0]->setChecked(auth.selectAll());
    for (int k = 0; k < areaAuthKeys().size(); ++k)
        boxes[k + 1]->setChecked(auth.keys.contains(QString::fromUtf16(areaAuthKeys()[k].name)));
}

QCoro::Task<> UpdateUserDialog::loadAuth() {
    QPointer<UpdateUserDialog> self(this);
    std::optional<JsonObject> body;
    try {
        auto request = CommonDao::load(QStringLiteral("core/sys/user/r/load_auth.ajax?id=") + *_user->id);
        body = co_await std::move(request);
    } catch (...) {
        debugPrint(QStringLiteral("读取用户权限失败: ") + describeError(std::current_exception()));
    }
    if (!self || !alive())
        co_return;
    if (!body) {
        _authLoadFailed = true;
        co_return;
    }
    try {
        _userJoinVo = UserJoinVo::fromJson(JsonValue(*body));
    } catch (...) {
        debugPrint(QStringLiteral("读取用户权限失败: ") + describeError(std::current_exception()));
        _authLoadFailed = true;
        co_return;
    }
    _authLoaded = true;
    // The role boxes follow the loaded roles.
    for (const auto& [id, box] : _roleBoxes) {
        const auto& roles = _userJoinVo.roles;
        const QSignalBlocker block(box);
        box->setChecked(roles && std::find(roles->begin(), roles->end(), id) != roles->end());
    }
    if (!_userJoinVo.authDomainList) {
        setAreaRestricted(false);
        co_return;
    }
    for (const AuthKeyDomainVo& domain : *_userJoinVo.authDomainList) {
        for (int r = 0; r < _areaAuths.size(); ++r) {
            if (_areaAuths[r].areaId != domain.authId)
                continue;
            for (const QString& key : domain.authKeys.value_or(std::vector<QString>()))
                _areaAuths[r].set(key, true);
            refreshAreaRow(r);
            break;
        }
    }
    setAreaRestricted(true);
}

void UpdateUserDialog::refuse(const QString& message) {
    _refusal->setText(message);
    _refusal->show();
    InfoUtils::error(message);
}

QCoro::Task<> UpdateUserDialog::save() {
    QPointer<UpdateUserDialog> self(this);
    _refusal->hide();
    if (!_isEdit) {
        const bool empty = _userJoinVo.username.value_or(QString()).isEmpty();
        _usernameMessage->setText(empty ? QStringLiteral("此字段为必填项") : QString());
        _usernameMessage->setVisible(empty);
        if (empty)
            co_return;
    }
    // Without the member's current rights a save would lift the restrictions they have.
    if (_isEdit && !_authLoaded) {
        refuse(_authLoadFailed
                   ? QStringLiteral("未能读取该用户现有的权限，保存会改变其辖区权限；请关闭后重新打开再保存")
                   : QStringLiteral("正在读取该用户现有的权限，请稍后再保存"));
        co_return;
    }
    if (_areaRestricted) {
        std::vector<AuthKeyDomainVo> domains;
        for (const ManagerAreaAuth& auth : _areaAuths) {
            if (!auth.keys.isEmpty())
                domains.push_back(auth.toDomainVo());
        }
        // The server reads an empty list as "unrestricted".
        if (domains.empty()) {
            refuse(QStringLiteral("已开启辖区权限限制，请至少勾选一项辖区权限；不限制请关闭“辖区权限”"));
            co_return;
        }
        _userJoinVo.authDomainList = std::move(domains);
    } else {
        _userJoinVo.authDomainList.reset();
    }
    CommonMessage reply;
    try {
        auto request = CommonDao::doSave(QStringLiteral("core/sys/user/w/join.do"), _userJoinVo);
        reply = co_await std::move(request);
    } catch (...) {
        // The client has shown the failure; the dialog stays open.
        debugPrint(QStringLiteral("保存用户失败: ") + describeError(std::current_exception()));
        co_return;
    }
    if (!self || !alive() || !reply.success)
        co_return;
    InfoUtils::success(reply.message);
    Q_EMIT completed(QVariant(true));
    completeWorkspaceControl(this, QVariant(true));
}
