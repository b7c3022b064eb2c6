#pragma once

#include "model/sys/user_detail_vo.h"

#include <QCoroTask>
#include <QString>
#include <functional>

// The steps the enterprise menu's three flows are made of. The home page wires them to the
// workspace, remote support, the state holder, the server and the router; tests wire them to
// recorders. Each flow leaves the shell for "/" after shutting down what belongs to the
// current enterprise, in a fixed order.
struct EnterpriseActionPorts {
    // desktopWorkspaceSession.retire
    std::function<void()> retireWorkspace;
    // Cancels the pending remote-support request (at most 3 s; never fails).
    std::function<QCoro::Task<>(bool loggedIn)> cancelRemoteSupport;
    std::function<QCoro::Task<>()> stopRealtime;
    // BlocProvider.repairLocalCache with the callback run just before the reset.
    std::function<QCoro::Task<>(std::function<QCoro::Task<>()> beforeReset)> repairLocalCache;
    // SysDao.doLogout: stops live data, signs out on the server, deletes the cookies.
    std::function<QCoro::Task<>()> doLogout;
    // InfoUtils.noLogin after the current event: empty user detail, then "/".
    std::function<void()> noLoginAfterFrame;
    // Asks "修复本地缓存"; true only for "开始修复".
    std::function<QCoro::Task<bool>()> confirmRepair;
    std::function<QString()> location;
    std::function<void(const QString& location)> go;
    // Whether the home page is still mounted.
    std::function<bool()> mounted;
    std::function<void(const QString& text)> showSuccess;
    std::function<void(const QString& text)> showError;
};

class EnterpriseActions {
public:
    // "切换企业": the user stays signed in and picks another enterprise on the login page.
    static QCoro::Task<> switchTenant(EnterpriseActionPorts ports);
    // "修复本地缓存": after confirmation, downloads the enterprise's base data anew and leaves it.
    static QCoro::Task<> repairLocalCache(EnterpriseActionPorts ports);
    // "退出登录".
    static QCoro::Task<> logout(EnterpriseActionPorts ports);

    // The current tenant's trimmed name, or "企业操作".
    static QString currentTenantName(const UserDetailVo& detail);
    // "name（username）", or whichever is set, or "当前登录用户".
    static QString currentUserAccount(const UserDetailVo& detail);
    // The first character of the trimmed tenant name; "企" for an empty name or "企业操作".
    static QString avatarText(const QString& tenantName);

    static QString repairConfirmTitle() { return QStringLiteral("修复本地缓存"); }
    static QString repairConfirmText() {
        return QStringLiteral("将重新下载企业基础数据。修复成功后会退出当前企业，是否继续？");
    }
};
