#include "components/desktop/version_checker/version_checker.h"

#include "components/desktop/version_checker/installer_service.h"
#include "dao/sys_dao.h"
#include "model/sys/user_detail_vo.h"
#include "state/user_detail_bloc.h"
#include "utils/anchored_regex.h"
#include "utils/app_const.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QLabel* versionCheckerLabel(const QString& name, QWidget* parent, const QString& style = QString()) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// Downloads with a client of its own: no base address, none of the app's headers, cookies or
// interceptors. Redirects never go from https to http.
QCoro::Task<> versionCheckerDownload(QUrl url, QString path, std::function<void(qint64, qint64)> progress) {
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(url);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw StateError(QStringLiteral("无法写入安装包：") + file.errorString());
    QNetworkReply* reply = manager.get(request);
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, &file] { file.write(reply->readAll()); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [progress](qint64 received, qint64 total) {
                         if (progress)
                             progress(received, total);
                     });
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    file.write(reply->readAll());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    if (error != QNetworkReply::NoError || status != 200) {
        file.cancelWriting();
        throw StateError(QStringLiteral("下载安装包失败（%1）：%2").arg(status).arg(errorText));
    }
    if (!file.commit())
        throw StateError(QStringLiteral("无法保存安装包：") + file.errorString());
}

}  // namespace

VersionChecker::VersionChecker(UserDetailBLoC& users, VersionCheckerOptions options, QWidget* parent)
    : QWidget(parent), _users(users), _options(std::move(options)) {
    setObjectName(QStringLiteral("versionChecker"));
    setFixedWidth(480);
    _faces = new QStackedLayout(this);
    _empty = new QWidget(this);
    _faces->addWidget(_empty);

    _currentFace = new QFrame(this);
    _currentFace->setObjectName(QStringLiteral("versionCurrentBar"));
    _currentFace->setAttribute(Qt::WA_StyledBackground);
    _currentFace->setStyleSheet(QStringLiteral(
        "#versionCurrentBar { background: #FFF3F6FB; border: 1px solid #FFE1E8F3; border-radius: 6px; }"));
    auto* current = new QHBoxLayout(_currentFace);
    current->setContentsMargins(14, 8, 14, 8);
    QLabel* version = versionCheckerLabel(QStringLiteral("versionCurrentLabel"), _currentFace,
                                          QStringLiteral("color: #FF6B7280;"));
    version->setText(QString::fromUtf8(currentVersionLabel));
    current->addWidget(version);
    current->addStretch();
    _check = new QPushButton(QStringLiteral("检查更新"), _currentFace);
    _check->setObjectName(QStringLiteral("versionCheckLink"));
    _check->setFlat(true);
    _check->setCursor(Qt::PointingHandCursor);
    _check->setStyleSheet(
        QStringLiteral("QPushButton { color: #FF3780F4; border: none; background: transparent; }"));
    connect(_check, &QPushButton::clicked, this, [this] {
        startDetached([](QPointer<VersionChecker> self) -> QCoro::Task<> {
            const UserDetailVo detail = self->_users.value();
            auto check = self->doCheckVersion(detail, true);
            const bool found = co_await std::move(check);
            if (self && !found)
                InfoUtils::success(QStringLiteral("当前已经是最新版本"), InfoAlignment::bottom);
        }(QPointer<VersionChecker>(this)));
    });
    current->addWidget(_check);
    _faces->addWidget(_currentFace);

    _newFace = new QFrame(this);
    _newFace->setObjectName(QStringLiteral("versionNewBar"));
    _newFace->setAttribute(Qt::WA_StyledBackground);
    _newFace->setStyleSheet(QStringLiteral(
        "#versionNewBar { background: #FFFFF8E6; border: 1px solid #FFF5D9A0; border-radius: 6px; }"));
    auto* fresh = new QVBoxLayout(_newFace);
    fresh->setContentsMargins(14, 10, 14, 10);
    fresh->setSpacing(8);
    _title = versionCheckerLabel(QStringLiteral("versionNewTitle"), _newFace,
                                 QStringLiteral("font-weight: 600; color: #FF8A5A00;"));
    fresh->addWidget(_title);
    _notes = new QTextBrowser(_newFace);
    _notes->setObjectName(QStringLiteral("versionNotes"));
    _notes->setMaximumHeight(120);
    fresh->addWidget(_notes);
    auto* actions = new QHBoxLayout();
    _close = new QPushButton(QStringLiteral("关闭"), _newFace);
    _close->setObjectName(QStringLiteral("versionCloseButton"));
    connect(_close, &QPushButton::clicked, this, [this] {
        _showCurrent = true;
        redraw();
    });
    actions->addWidget(_close);
    _main = new QPushButton(_newFace);
    _main->setObjectName(QStringLiteral("versionMainButton"));
    connect(_main, &QPushButton::clicked, this, &VersionChecker::pressMain);
    actions->addWidget(_main);
    _bar = new QProgressBar(_newFace);
    _bar->setObjectName(QStringLiteral("versionProgress"));
    _bar->setRange(0, 1000);
    _bar->setTextVisible(false);
    actions->addWidget(_bar, 1);
    _percent = versionCheckerLabel(QStringLiteral("versionPercent"), _newFace);
    actions->addWidget(_percent);
    _status =
        versionCheckerLabel(QStringLiteral("versionStatus"), _newFace, QStringLiteral("color: #FF6B7280;"));
    actions->addWidget(_status, 1);
    fresh->addLayout(actions);
    _faces->addWidget(_newFace);

    connect(&_users, &UserDetailBLoC::changed, this, &VersionChecker::onUserPublished);
    redraw();
}

VersionChecker::~VersionChecker() = default;

QString VersionChecker::defaultDownloadFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/installer");
}

QString VersionChecker::defaultPublisherSubject() {
    const QByteArray value =
        qgetenv(AppConst::environmentName(u"installerPublisherSubject").toLatin1().constData());
    return value.isEmpty() ? AppConst::instance().company() : QString::fromUtf8(value);
}

std::optional<QString> VersionChecker::installerFileName(const QString& address) {
    QString name = address.mid(address.lastIndexOf(u'/') + 1);
    for (QChar forbidden : {u':', u'\\', u'?', u'*', u'<', u'>', u'"', u'|'})
        name.replace(forbidden, u'_');
    // Only a plain name may become a file: no separators, no "..", no hidden or odd names.
    static const QRegularExpression allowed =
        anchoredRegex(QStringLiteral("[A-Za-z0-9][A-Za-z0-9._=+-]{0,127}"));
    if (!allowed.match(name).hasMatch() || name.contains(QStringLiteral("..")))
        return std::nullopt;
    return name;
}

std::optional<QString> VersionChecker::savePath(const QString& address) const {
    const std::optional<QString> name = installerFileName(address);
    if (!name)
        return std::nullopt;
    return QDir(_options.downloadFolder).filePath(*name);
}

void VersionChecker::onUserPublished() {
    const UserDetailVo detail = _users.value();
    startDetached([](QPointer<VersionChecker> self, UserDetailVo detail) -> QCoro::Task<> {
        try {
            auto check = self->doCheckVersion(detail, false);
            co_await std::move(check);
        } catch (...) {
            // A failed check leaves the bar as it was.
            debugPrint(QStringLiteral("检查更新失败: ") + describeError(std::current_exception()));
        }
    }(QPointer<VersionChecker>(this), detail));
}

QCoro::Task<bool> VersionChecker::doCheckVersion(std::optional<UserDetailVo> detail, bool checkLatest) {
    QPointer<VersionChecker> self(this);
    std::optional<QList<qint64>> tenantIds;
    if (detail && detail->tenantList) {
        tenantIds = QList<qint64>();
        for (const std::optional<TenantVo>& tenant : *detail->tenantList) {
            if (tenant && tenant->id)
                tenantIds->append(*tenant->id);
        }
    }
    if ((!tenantIds || tenantIds->isEmpty()) && !checkLatest)
        co_return false;
    auto request = SysDao::checkPlatformVersion(checkLatest, tenantIds);
    std::optional<PlatformVersionVo> version = co_await std::move(request);
    if (!self)
        co_return version.has_value();
    _latestVersion = version;
    _showCurrent = !version.has_value();
    if (checkFileExists())
        _statusText = QStringLiteral("下载已完成");
    redraw();
    co_return version.has_value();
}

bool VersionChecker::checkFileExists() {
    const std::optional<QString> path =
        _latestVersion && _latestVersion->downloadUrl ? savePath(*_latestVersion->downloadUrl) : std::nullopt;
    if (!path) {
        _isDownloaded = false;
        _installerPath.reset();
        return false;
    }
    _isDownloaded = QFileInfo(*path).isFile();
    if (_isDownloaded)
        _installerPath = *path;
    return _isDownloaded;
}

QCoro::Task<QString> VersionChecker::downloadInstaller(QString address) {
    QPointer<VersionChecker> self(this);
    const QUrl url(address);
    const std::optional<QString> path = savePath(address);
    const bool secure = url.isValid() && (url.scheme() == u"https" || !_options.requireHttps);
    if (!path || !secure) {
        _statusText = QStringLiteral("下载失败，请稍后重试");
        redraw();
        InfoUtils::error(QStringLiteral("安装包地址不安全，已拒绝下载"));
        throw StateError(QStringLiteral("Refused installer address: ") + address);
    }
    if (!QDir().mkpath(_options.downloadFolder))
        debugPrint(QStringLiteral("创建目录失败: ") + _options.downloadFolder);
    // Owner only: no other account may swap the installer.
    QFile::setPermissions(_options.downloadFolder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    _isDownloading = true;
    _progress = 0;
    _statusText = QStringLiteral("开始下载...");
    redraw();
    try {
        auto download = versionCheckerDownload(url, *path, [self](qint64 received, qint64 total) {
            if (!self || total <= 0)
                return;
            self->_progress = double(received) / double(total) * 100;
            self->redraw();
        });
        co_await std::move(download);
    } catch (...) {
        debugPrint(QStringLiteral("下载失败: ") + describeError(std::current_exception()));
        if (self) {
            _statusText = QStringLiteral("下载失败，请稍后重试");
            _isDownloaded = false;
            _isDownloading = false;
            _isInstalling = false;
            redraw();
        }
        throw;
    }
    if (self) {
        _statusText = QStringLiteral("下载已完成");
        _isDownloaded = true;
        _isDownloading = false;
        _isInstalling = false;
        _installerPath = *path;
        redraw();
        auto run = runInstaller(*path);
        co_await std::move(run);
    }
    co_return QString(*path);
}

QCoro::Task<> VersionChecker::runInstaller(QString path) {
    QPointer<VersionChecker> self(this);
    InstallerService* installer = _options.installer;
    _isInstalling = true;
    redraw();
    InstallerLaunch launch;
    if (installer) {
        auto run = installer->verifyAndRun(path, _options.publisherSubject);
        launch = co_await std::move(run);
    } else {
        launch.outcome = InstallerLaunch::Outcome::startFailed;
        launch.error = QStringLiteral("no installer service");
    }
    switch (launch.outcome) {
        case InstallerLaunch::Outcome::finished:
            break;
        case InstallerLaunch::Outcome::verificationFailed:
            if (self) {
                _isDownloaded = false;
                _installerPath.reset();
            }
            InfoUtils::error(QStringLiteral("安装包未通过签名校验，已删除且未启动"));
            break;
        case InstallerLaunch::Outcome::startFailed:
            debugPrint(QStringLiteral("启动安装程序失败: ") + launch.error);
            if (QFileInfo(path).isFile() && installer)
                installer->openFolder(QFileInfo(path).absolutePath());
            else
                InfoUtils::error(QStringLiteral("安装包不存在，无法启动安装"));
            break;
        case InstallerLaunch::Outcome::missing:
            debugPrint(QStringLiteral("启动安装程序失败: ") + launch.error);
            InfoUtils::error(QStringLiteral("安装包不存在，无法启动安装"));
            if (self) {
                _isDownloaded = false;
                _installerPath.reset();
            }
            break;
    }
    if (self) {
        _isInstalling = false;
        redraw();
    }
}

void VersionChecker::pressMain() {
    if (_isDownloaded && _installerPath) {
        startDetached(runInstaller(*_installerPath));
    } else if (_latestVersion && _latestVersion->downloadUrl) {
        startDetached([](QPointer<VersionChecker> self, QString address) -> QCoro::Task<> {
            auto download = self->downloadInstaller(address);
            co_await std::move(download);
        }(QPointer<VersionChecker>(this), *_latestVersion->downloadUrl));
    }
}

// Only the shown face takes room, and nothing at all while there is nothing to say: the
// login card above stays centred.
void VersionChecker::showFace(QWidget* face) {
    for (QWidget* page : {_empty, _currentFace, _newFace}) {
        const QSizePolicy::Policy policy = page == face ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        page->setSizePolicy(policy, policy);
    }
    _faces->setCurrentWidget(face);
    setVisible(face != _empty);
    updateGeometry();
}

void VersionChecker::redraw() {
    if (_showCurrent) {
        showFace(_users.value().id ? _currentFace : _empty);
        return;
    }
    showFace(_newFace);
    _title->setText(QStringLiteral("有新版本：v") + (_latestVersion ? _latestVersion->version : QString()));
    const std::optional<QString> notes = _latestVersion ? _latestVersion->detail : std::nullopt;
    _notes->setVisible(notes.has_value());
    _notes->setPlainText(notes.value_or(QString()));
    _main->setText(_isDownloaded ? QStringLiteral("打开安装") : QStringLiteral("点击下载"));
    _main->setEnabled(!_isDownloading && !_isInstalling);
    _bar->setVisible(_isDownloading);
    _percent->setVisible(_isDownloading);
    _bar->setValue(static_cast<int>(_progress * 10));
    _percent->setText(QStringLiteral(" ") + QString::number(_progress, 'f', 1) + QStringLiteral("%"));
    _status->setVisible(!_isDownloading && _statusText.has_value());
    _status->setText(_statusText.value_or(QString()));
}
