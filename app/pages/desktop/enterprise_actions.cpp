#include "pages/desktop/enterprise_actions.h"

#include "dao/http_exception.h"
#include "utils/errors.h"

#include <exception>

namespace {

bool enterpriseActionsMounted(const EnterpriseActionPorts& ports) {
    return !ports.mounted || ports.mounted();
}

// The text of a failure as the repair toast shows it; none for the client's own transport
// failures, which the client has reported already.
std::optional<QString> enterpriseActionsFailureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpException&) {
        return std::nullopt;
    } catch (...) {
        return describeErrorIfKnown(std::current_exception()).value_or(QStringLiteral("未知错误"));
    }
}

}  // namespace

QCoro::Task<> EnterpriseActions::switchTenant(EnterpriseActionPorts ports) {
    ports.retireWorkspace();
    co_await ports.cancelRemoteSupport(true);
    if (!enterpriseActionsMounted(ports))
        co_return;
    co_await ports.stopRealtime();
    if (!enterpriseActionsMounted(ports))
        co_return;
    if (ports.location() != QStringLiteral("/"))
        ports.go(QStringLiteral("/"));
}

QCoro::Task<> EnterpriseActions::repairLocalCache(EnterpriseActionPorts ports) {
    if (ports.location() == QStringLiteral("/"))
        co_return;
    const bool confirmed = co_await ports.confirmRepair();
    if (!confirmed || !enterpriseActionsMounted(ports))
        co_return;
    ports.retireWorkspace();
    std::exception_ptr failure;
    try {
        // Leave the shell just before the cache is reset. The callback and the task are
        // named first: g++ 12 destroys lambda temporaries of a co_await expression twice.
        std::function<QCoro::Task<>()> leave = [ports]() -> QCoro::Task<> {
            if (!ports.mounted || ports.mounted())
                ports.go(QStringLiteral("/"));
            co_return;
        };
        QCoro::Task<> repair = ports.repairLocalCache(std::move(leave));
        co_await std::move(repair);
        ports.showSuccess(QStringLiteral("本地缓存修复完成。"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    const std::optional<QString> text = enterpriseActionsFailureText(failure);
    if (text && enterpriseActionsMounted(ports))
        ports.showError(QStringLiteral("本地缓存修复失败：") + *text);
}

QCoro::Task<> EnterpriseActions::logout(EnterpriseActionPorts ports) {
    ports.retireWorkspace();
    co_await ports.cancelRemoteSupport(true);
    co_await ports.doLogout();
    if (enterpriseActionsMounted(ports))
        ports.noLoginAfterFrame();
}

QString EnterpriseActions::currentTenantName(const UserDetailVo& detail) {
    if (detail.tenantModel && detail.tenantModel->name) {
        const QString name = detail.tenantModel->name->trimmed();
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("企业操作");
}

QString EnterpriseActions::currentUserAccount(const UserDetailVo& detail) {
    const QString name = detail.name.value_or(QString()).trimmed();
    const QString username = detail.username.value_or(QString()).trimmed();
    if (!name.isEmpty() && !username.isEmpty())
        return name + QStringLiteral("（") + username + QStringLiteral("）");
    if (!name.isEmpty())
        return name;
    if (!username.isEmpty())
        return username;
    return QStringLiteral("当前登录用户");
}

QString EnterpriseActions::avatarText(const QString& tenantName) {
    const QString name = tenantName.trimmed();
    if (name.isEmpty() || name == QStringLiteral("企业操作"))
        return QStringLiteral("企");
    // One user-perceived character: keep a surrogate pair together.
    const qsizetype length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length);
}
