#include "pages/desktop/login/create_tenant_form.h"

#include "dao/common_dao.h"
#include "dao/sys_dao.h"
#include "pages/desktop/login/login_controls.h"
#include "pages/desktop/login_page.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

QCoro::Task<> createTenantFormReload(QPointer<LoginPage> page) {
    if (!page)
        co_return;
    BlocProvider& provider = page->provider();
    UserDetailVo user = co_await SysDao::updateTenantModel();
    // A failed reload answers a record without id: the old list stays.
    if (user.id)
        provider.userDetailBLoC().update(std::move(user));
}

}  // namespace

CreateTenantForm::CreateTenantForm(std::function<void()> onCreated, QWidget* parent)
    : QWidget(parent), _onCreated(std::move(onCreated)) {
    setObjectName(QStringLiteral("createTenantForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    _field = new LoginTextField(QStringLiteral("createTenantName"), QStringLiteral("请输入企业名称"), this);
    _field->setAutoValidate(false);
    _field->setInitialText(_name);
    _field->setValidator(
        [](const QString& text) { return text.isEmpty() ? QStringLiteral("请输入企业名称") : QString(); });
    connect(_field, &LoginTextField::edited, this, [this](const QString& text) { _name = text; });
    layout->addWidget(_field);
    _create =
        new LoginBusyButton(QStringLiteral("createTenantButton"), QStringLiteral("创建企业"), true, this);
    connect(_create, &QPushButton::clicked, this, [this] {
        if (!_running)
            startDetached(create());
    });
    layout->addWidget(_create);
    layout->addStretch();
}

QCoro::Task<> CreateTenantForm::create() {
    QPointer<CreateTenantForm> self(this);
    if (_running || !_field->validate())
        co_return;
    _running = true;
    _create->setBusy(true);
    JsonObject tenantVo;
    tenantVo.insert(QStringLiteral("name"), _name ? JsonValue(*_name) : JsonValue());
    tenantVo.insert(QStringLiteral("city"), JsonValue());
    JsonObject body;
    body.insert(QStringLiteral("tenantVo"), JsonValue(std::move(tenantVo)));
    body.insert(QStringLiteral("initData"), false);
    bool created = false;
    try {
        auto request = CommonDao::postByJson(QStringLiteral("application/g/insert.do"), std::move(body));
        const CommonMessage reply = co_await std::move(request);
        created = reply.success;
    } catch (...) {
        // The client has shown the failure; the form keeps the typed name.
        debugPrint(QStringLiteral("创建企业失败: ") + describeError(std::current_exception()));
    }
    if (!self)
        co_return;
    _running = false;
    _create->setBusy(false);
    if (created && _onCreated)
        _onCreated();
}

QWidget* createEnterpriseView(LoginPage& page, QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("createEnterpriseView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QPointer<LoginPage> pagePtr(&page);
    auto* back = new LoginLinkButton(QStringLiteral("loginBackToTenantsLink"),
                                     QStringLiteral("← 返回企业列表"), 14, view);
    QObject::connect(back, &QPushButton::clicked, view, [pagePtr] {
        if (pagePtr)
            pagePtr->setCreatingEnterprise(false);
    });
    layout->addWidget(back, 0, Qt::AlignLeft);
    layout->addSpacing(20);
    layout->addWidget(new CreateTenantForm(
                          [pagePtr] {
                              if (!pagePtr)
                                  return;
                              pagePtr->setCreatingEnterprise(false);
                              startDetached(createTenantFormReload(pagePtr));
                          },
                          view),
                      1);
    return view;
}
