#include "dao/sys_dao.h"

#include "dao/app_dio.h"
#include "dao/basic_dao.h"
#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "dao/persistent_cookie_jar.h"
#include "dao/sys_dao_lookups.h"
#include "utils/app_clock.h"
#include "utils/app_scope.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/log_util.h"

#include <QDir>
#include <QPointer>
#include <QUrl>
#include <algorithm>

namespace {

// The idiom read at start-up, kept by the installed app scope.
struct SysDaoDevice {
    AppDeviceIdiom idiom = AppDeviceIdiom::unknown;
};

// The dictionary entries of a reply body: an object from code to entry. Throws
// FormatException for any other body or a malformed entry.
DictionaryEntries sysDaoDictionaryEntries(const JsonValue& body) {
    const JsonObject& object = body.toObject();
    DictionaryEntries entries;
    for (const auto& [code, entry] : object)
        entries.insert(code, DictionaryVo::fromJson(entry));
    return entries;
}

QCoro::Task<HttpResponse> sysDaoGetDictionary(const QString& key) {
    return AppDio::instance().get(QStringLiteral("application/g/load_dictionary.ajax"),
                                  HttpQuery{{QStringLiteral("dickey"), JsonValue(key)}});
}

QCoro::Task<> sysDaoLoadDictionary(SysDaoLookups& host, QString key) {
    QPointer<QObject> alive(host.lookupsLifetime());
    try {
        const HttpResponse reply = co_await sysDaoGetDictionary(key);
        if (!alive)
            co_return;
        host.finishDictionaryLoad(key);
        if (reply.statusCode == 200)
            host.storeDictionary(key, sysDaoDictionaryEntries(reply.data));
    } catch (...) {
        // The key is free again, so that a later check asks the server once more.
        if (alive)
            host.finishDictionaryLoad(key);
        LogUtil::e(QStringLiteral("加载数据字典失败：") + key + QStringLiteral(" ") +
                   describeError(std::current_exception()));
    }
}

int sysDaoDefaultPort(const QUrl& url) {
    return url.port(url.scheme() == u"https" ? 443 : 80);
}

// Whether the address belongs to the server the app's client talks to (a relative path
// always does).
bool sysDaoIsServerOrigin(const QString& url) {
    const QUrl target(url);
    if (target.isRelative())
        return true;
    const QUrl base(AppDio::instance().dio().options().baseUrl);
    return target.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0 &&
           target.host().compare(base.host(), Qt::CaseInsensitive) == 0 &&
           sysDaoDefaultPort(target) == sysDaoDefaultPort(base);
}

// A client for another host: https only, and none of the session's cookies or tenant header.
std::unique_ptr<HttpClient> sysDaoForeignClient(const QString& url) {
    const QUrl target(url);
    if (target.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0)
        throw ArgumentError(QStringLiteral("Only https addresses may be fetched from another host: ") +
                            target.host());
    HttpBaseOptions options;
    options.connectTimeout = std::chrono::seconds(60);
    options.sendTimeout = std::chrono::seconds(60);
    options.receiveTimeout = std::chrono::seconds(60);
    options.headers.set(QStringLiteral("User-Agent"), AppDio::userAgent());
    options.responseType = HttpResponseType::bytes;
    return std::make_unique<HttpClient>(std::move(options), AppClock::system());
}

JsonValue sysDaoText(const std::optional<QString>& value) {
    return value ? JsonValue(*value) : JsonValue();
}

void sysDaoRequireSavePath(const QString& savePath) {
    QString path = savePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QDir::isAbsolutePath(path) || path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        throw ArgumentError(QStringLiteral("Invalid download save path: ") + savePath);
}

}  // namespace

AppDeviceIdiom SysDao::deviceIdiom() {
    AppScope* scope = AppScope::current();
    const SysDaoDevice* device = scope ? scope->find<SysDaoDevice>() : nullptr;
    return device ? device->idiom : AppDeviceIdiom::unknown;
}

QCoro::Task<> SysDao::initDeviceIdiom() {
    const AppDeviceIdiom idiom = co_await loadNativeAppDeviceIdiom();
    AppScope::require().service<SysDaoDevice>().idiom = idiom;
}

QCoro::Task<CommonMessage> SysDao::doLogin(std::optional<QString> username, qint64 mode,
                                           std::optional<QString> password, std::optional<QString> smscode,
                                           std::optional<QString> viewname) {
    JsonObject body;
    body.insert(QStringLiteral("username"), sysDaoText(username));
    body.insert(QStringLiteral("password"), sysDaoText(password));
    body.insert(QStringLiteral("smscode"), sysDaoText(smscode));
    body.insert(QStringLiteral("viewname"), sysDaoText(viewname));
    body.insert(QStringLiteral("mode"), JsonValue(mode));
    HttpRequestOptions options;
    // The body holds the password and the reply the user's details.
    options.extra.insert(QStringLiteral("sensitiveLog"), true);
    const QString path = QStringLiteral("login_check?remember-me=true");
    const HttpResponse reply =
        co_await AppDio::instance().post(path, JsonValue(std::move(body)), std::move(options));
    co_return CommonMessage::fromJson(reply.data);
}

QCoro::Task<> SysDao::doLogout(std::function<QCoro::Task<>()> stopSession) {
    try {
        if (stopSession)
            co_await stopSession();
    } catch (...) {
        LogUtil::e(QStringLiteral("停止实时通道异常: ") + describeError(std::current_exception()));
    }
    try {
        const QString path = QStringLiteral("logout");
        co_await AppDio::instance().get(path);
    } catch (...) {
        LogUtil::e(QStringLiteral("服务端注销异常: ") + describeError(std::current_exception()));
    }
    try {
        if (AppDio::instance().hasCookieJar())
            AppDio::instance().cookieJar().deleteAll();
    } catch (...) {
        LogUtil::e(QStringLiteral("删除 Cookie 异常: ") + describeError(std::current_exception()));
    }
}

QCoro::Task<CommonMessage> SysDao::generateSmscode(QString username) {
    const QString path = QStringLiteral("application/anon/generate_smscode.ajax");
    HttpQuery query;
    query.append({QStringLiteral("username"), JsonValue(username)});
    const HttpResponse reply = co_await AppDio::instance().get(path, std::move(query));
    co_return CommonMessage::fromJson(reply.data);
}

QCoro::Task<UserDetailVo> SysDao::updateTenantModel(QObject* context) {
    QPointer<QObject> screen(context);
    try {
        const QString path = QStringLiteral("application/g/update_tenant_list.ajax");
        const HttpResponse reply = co_await AppDio::instance().get(path);
        const JsonObject& body = reply.data.toObject();
        if (const JsonValue* success = body.find(u"success");
            success && success->isBool() && !success->toBool()) {
            if (screen)
                BasicDao::processError(screen, reply.data);
            co_return UserDetailVo();
        }
        co_return UserDetailVo::fromJson(reply.data);
    } catch (...) {
        LogUtil::e(QStringLiteral("获取用户信息失败: ") + describeError(std::current_exception()));
        co_return UserDetailVo();
    }
}

QCoro::Task<UserDetailVo> SysDao::loadAuthorizedUser() {
    const QString path = QStringLiteral("application/g/load_user_force.ajax");
    const HttpResponse reply = co_await AppDio::instance().get(path);
    const JsonObject* body = reply.data.asObject();
    if (!body)
        throw StateError(QStringLiteral("无法确认企业访问权限"));
    if (const JsonValue* success = body->find(u"success"); success && success->isBool() && !success->toBool())
        throw StateError(QStringLiteral("无法确认企业访问权限"));
    UserDetailVo detail = UserDetailVo::fromJson(reply.data);
    // A reply without a user would sign the user out when published.
    if (!detail.id)
        throw StateError(QStringLiteral("无法确认企业访问权限"));
    co_return detail;
}

std::optional<DictionaryEntries> SysDao::dictionaryCheck(SysDaoLookups& host, const QString& key) {
    if (key.isEmpty())
        return std::nullopt;
    if (std::optional<DictionaryEntries> held = host.heldDictionary(key))
        return held;
    if (host.startDictionaryLoad(key))
        startDetached(sysDaoLoadDictionary(host, key));
    return std::nullopt;
}

QCoro::Task<DictionaryEntries> SysDao::dictionaryCheckAwait(SysDaoLookups& host, QString key,
                                                            bool cacheResult, bool reload) {
    if (key.isEmpty())
        throw ArgumentError(QStringLiteral("dickey is empty"));
    if (!reload) {
        if (std::optional<DictionaryEntries> held = host.heldDictionary(key))
            co_return std::move(*held);
    }
    QPointer<QObject> alive(host.lookupsLifetime());
    const HttpResponse reply = co_await sysDaoGetDictionary(key);
    std::optional<DictionaryEntries> entries;
    if (reply.statusCode == 200 && reply.data.isObject())
        entries = sysDaoDictionaryEntries(reply.data);
    if (!entries)
        throw StateError(QStringLiteral("加载数据字典失败：") + key);
    if (cacheResult && alive)
        host.storeDictionary(key, *entries);
    co_return *entries;
}

QCoro::Task<BasicLocalVoPtr> SysDao::localCheckAwait(SysDaoLookups& host, QString ns,
                                                     std::optional<QString> id) {
    if (!host.hasLocalDictionary(ns))
        throw ArgumentError(QStringLiteral("Unknown local dictionary: ") + ns);
    if (!id || id->isEmpty())
        co_return BasicLocalVoPtr();
    if (BasicLocalVoPtr record = host.heldLocalRecord(ns, *id))
        co_return record;
    co_return co_await host.resolveHistoricalRecord(ns, *id);
}

QCoro::Task<> SysDao::localCheckOne(SysDaoLookups& host, QString referUnitId) {
    try {
        const QString ns = QStringLiteral("unit");
        co_await host.resolveHistoricalRecord(ns, referUnitId);
    } catch (...) {
        LogUtil::e(QStringLiteral("历史基础数据加载失败: ") + describeError(std::current_exception()));
    }
}

QCoro::Task<std::optional<PlatformVersionVo>> SysDao::checkPlatformVersion(
    bool checkLatest, std::optional<QList<qint64>> tenantIds) {
    QString path = QStringLiteral("application/anon/check_platform_versions.ajax?curVersionId=") +
                   QString::number(currentVersionId) + QStringLiteral("&platform=") +
                   platformNameForUpdateCheck();
    for (qint64 id : tenantIds.value_or(QList<qint64>()))
        path += QStringLiteral("&tenIds=") + QString::number(id);
    HttpRequestOptions options;
    // A refusal of the update check only means: nothing to offer.
    options.validateStatus = [](int status) { return status > 0; };
    const HttpResponse reply = co_await AppDio::instance().dio().get(path, std::move(options));
    if (reply.statusCode >= 300)
        co_return std::nullopt;
    const CommonMessage message = CommonMessage::fromJson(reply.data);
    if (!message.success || !message.result.isArray())
        co_return std::nullopt;
    std::vector<PlatformVersionVo> versions;
    for (const JsonValue& v : message.result.toArray())
        versions.push_back(PlatformVersionVo::fromJson(v));
    if (versions.empty())
        co_return std::nullopt;
    if (!checkLatest &&
        std::none_of(versions.begin(), versions.end(), [](const PlatformVersionVo& v) { return v.prompt; }))
        co_return std::nullopt;
    // The server lists the newest version last.
    co_return versions.back();
}

QCoro::Task<QByteArray> SysDao::getFileByUrl(QString url) {
    HttpRequestOptions options;
    options.responseType = HttpResponseType::bytes;
    HttpResponse reply;
    if (sysDaoIsServerOrigin(url)) {
        reply = co_await AppDio::instance().dio().get(url, std::move(options));
    } else {
        std::unique_ptr<HttpClient> client = sysDaoForeignClient(url);
        reply = co_await client->get(url, std::move(options));
    }
    if (reply.statusCode != 200)
        throw StateError(QStringLiteral("文件获取失败"));
    co_return reply.bytes;
}

QCoro::Task<DownloadResult> SysDao::downloadFileWithDio(HttpCancelToken cancelToken, QString url,
                                                        std::function<void(double)> progress,
                                                        QString savePath) {
    const std::function<void(double)> report = [progress](double percent) {
        if (progress)
            progress(percent);
    };
    try {
        sysDaoRequireSavePath(savePath);
        HttpRequestOptions options;
        options.cancelToken = cancelToken;
        options.responseType = HttpResponseType::bytes;
        options.followRedirects = true;
        options.receiveTimeout = std::chrono::seconds(300);
        options.onReceiveProgress = [report](qint64 received, qint64 total) {
            if (total != -1 && total > 0)
                report(std::clamp(static_cast<double>(received) * 100.0 / static_cast<double>(total), 0.0,
                                  100.0));
        };
        if (sysDaoIsServerOrigin(url)) {
            co_await AppDio::instance().dio().download(url, savePath, std::move(options));
        } else {
            std::unique_ptr<HttpClient> client = sysDaoForeignClient(url);
            co_await client->download(url, savePath, std::move(options));
        }
    } catch (const HttpException& e) {
        if (e.kind() == HttpErrorKind::cancel || cancelToken.isCancelled())
            co_return DownloadResult::cancelled;
        report(-1);
        throw;
    } catch (...) {
        report(-1);
        throw;
    }
    report(100);
    co_return DownloadResult::completed;
}

QString SysDao::savePathIn(const QString& folder, const QString& fileName) {
    // Both separators count, whatever the platform: the name may come from a Windows machine.
    QString normalised = fileName;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString name = normalised.section(QLatin1Char('/'), -1).trimmed();
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QLatin1Char(':')))
        throw ArgumentError(QStringLiteral("Invalid file name: ") + fileName);
    for (const QChar c : name) {
        if (c.unicode() < 0x20)
            throw ArgumentError(QStringLiteral("Invalid file name: ") + fileName);
    }
    return QDir(folder).filePath(name);
}
