#pragma once

#include "dao/http_cancel_token.h"
#include "model/sys/basic_local_vo.h"
#include "model/sys/common_message.h"
#include "model/sys/dictionary_vo.h"
#include "model/sys/platform_version_vo.h"
#include "model/sys/user_detail_vo.h"
#include "utils/app_device_idiom.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class QObject;
class SysDaoLookups;

// How a download ended when it did not fail.
enum class DownloadResult { completed, cancelled };

// The app's calls to the server's system functions (sign-in, sign-out, SMS code, the
// user's tenants, dictionaries, the update check, files) and the lookups many screens
// share. Static only; every server call goes through the app's one client.
class SysDao {
public:
    // The version id of this build; the update check sends it.
    static constexpr qint64 currentVersionId = 503;

    // The device idiom read at start-up (kept by the installed app scope; `unknown` until
    // then), and the tablet flag, which the desktop build never sets.
    static AppDeviceIdiom deviceIdiom();
    static constexpr bool isTablet = false;

    static QCoro::Task<> initDeviceIdiom();

    // POST "login_check?remember-me=true" with {username, password, smscode, viewname,
    // mode}; the reply read as the envelope, whose result holds the user's details. The
    // reply's cookies open the session. Transport failures propagate.
    static QCoro::Task<CommonMessage> doLogin(std::optional<QString> username, qint64 mode,
                                              std::optional<QString> password, std::optional<QString> smscode,
                                              std::optional<QString> viewname);
    // Stops the session's live data through `stopSession`, signs out on the server and
    // deletes every cookie; never fails.
    static QCoro::Task<> doLogout(std::function<QCoro::Task<>()> stopSession);
    static QCoro::Task<CommonMessage> generateSmscode(QString username);
    // The signed-in user's details, or an empty record (nobody signed in) for a refused
    // reply or any failure. With a screen, an "errorCode" 103 sends it to the login page.
    static QCoro::Task<UserDetailVo> updateTenantModel(QObject* context = nullptr);
    // GET "application/g/load_user_force.ajax": the server's confirmation that the user may
    // access the enterprise the client names, with the user's details for it. Throws
    // StateError "无法确认企业访问权限" for a refusal or a reply without a user.
    static QCoro::Task<UserDetailVo> loadAuthorizedUser();

    // The lookups come from the app-wide state holder (a BlocProvider converts).
    // The dictionary when it is loaded; otherwise starts one load of it (unless one is
    // under way) whose result the dictionary holder publishes, and gives none.
    static std::optional<DictionaryEntries> dictionaryCheck(SysDaoLookups& host, const QString& key);
    // The dictionary, loaded when the holder lacks it or `reload` is set. Throws
    // ArgumentError "dickey is empty", or StateError "加载数据字典失败：" + key.
    static QCoro::Task<DictionaryEntries> dictionaryCheckAwait(SysDaoLookups& host, QString key,
                                                               bool cacheResult = true, bool reload = false);

    // The master-data record from the namespace's dictionary, else through the historical
    // resolver; none for no id. Throws ArgumentError for a namespace without dictionary.
    static QCoro::Task<BasicLocalVoPtr> localCheckAwait(SysDaoLookups& host, QString ns,
                                                        std::optional<QString> id);
    // Brings a reference unit that the unit dictionary lacks into it; failures are logged.
    static QCoro::Task<> localCheckOne(SysDaoLookups& host, QString referUnitId);

    // The newest published version to offer, or none.
    static QCoro::Task<std::optional<PlatformVersionVo>> checkPlatformVersion(
        bool checkLatest, std::optional<QList<qint64>> tenantIds);
    static QString platformNameForUpdateCheck() { return QStringLiteral("windows"); }

    // The bytes of a file; throws StateError "文件获取失败" for a status other than 200.
    // Addresses on the server's own origin go through the app's client; any other host
    // must be https and is fetched without the session's cookies and tenant header.
    static QCoro::Task<QByteArray> getFileByUrl(QString url);
    // Downloads into `savePath` (absolute, without ".." parts) and reports progress in
    // percent; -1 reports a failure, which is then thrown. A cancellation ends without a
    // further report and gives DownloadResult::cancelled.
    static QCoro::Task<DownloadResult> downloadFileWithDio(HttpCancelToken cancelToken, QString url,
                                                           std::function<void(double percent)> progress,
                                                           QString savePath);
    // A save path for a file name from outside (a server's file name) inside `folder`:
    // only the name's last part is used. Throws ArgumentError when nothing usable is left.
    static QString savePathIn(const QString& folder, const QString& fileName);
};
