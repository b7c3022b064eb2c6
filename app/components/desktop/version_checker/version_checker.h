#pragma once

#include "model/sys/platform_version_vo.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class InstallerService;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QTextBrowser;
class UserDetailBLoC;
class UserDetailVo;

// What the bar needs from outside.
struct VersionCheckerOptions {
    // The private folder the installer is saved in (not a user-writable shared folder).
    QString downloadFolder;
    // The subject name the installer's signing certificate must carry.
    QString publisherSubject;
    InstallerService* installer = nullptr;
    // Only https addresses are downloaded; tests against a loopback server turn it off.
    bool requireHttps = true;
};

// The update bar below the login card: the current version with "检查更新", or a newer
// version with its notes, its download with progress, and the verified, silent install.
class VersionChecker : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* currentVersionLabel = "当前版本v1.2.3";

    VersionChecker(UserDetailBLoC& users, VersionCheckerOptions options, QWidget* parent = nullptr);
    ~VersionChecker() override;

    // The private folder of the app's data for installers.
    static QString defaultDownloadFolder();
    // The setting `installerPublisherSubject` (environment TARNO_INSTALLER_PUBLISHER_SUBJECT).
    static QString defaultPublisherSubject();
    // The file name for an installer address: its last part with the characters Windows
    // forbids replaced by "_"; none when what remains is not a plain installer name.
    static std::optional<QString> installerFileName(const QString& address);

    QCoro::Task<bool> doCheckVersion(std::optional<UserDetailVo> detail, bool checkLatest = false);
    QCoro::Task<QString> downloadInstaller(QString address);
    QCoro::Task<> runInstaller(QString path);

    bool showCurrent() const { return _showCurrent; }
    const std::optional<PlatformVersionVo>& latestVersion() const { return _latestVersion; }
    double progress() const { return _progress; }
    bool isDownloading() const { return _isDownloading; }
    bool isInstalling() const { return _isInstalling; }
    bool isDownloaded() const { return _isDownloaded; }
    const std::optional<QString>& statusText() const { return _statusText; }
    const std::optional<QString>& installerPath() const { return _installerPath; }
    QPushButton* mainButton() const { return _main; }
    QPushButton* checkLink() const { return _check; }
    QPushButton* closeButton() const { return _close; }
    QLabel* titleLabel() const { return _title; }

private:
    bool checkFileExists();
    std::optional<QString> savePath(const QString& address) const;
    void showFace(QWidget* face);
    void redraw();
    void onUserPublished();
    void pressMain();

    UserDetailBLoC& _users;
    VersionCheckerOptions _options;
    std::optional<PlatformVersionVo> _latestVersion;
    bool _showCurrent = true;
    double _progress = 0;
    bool _isDownloading = false;
    bool _isInstalling = false;
    bool _isDownloaded = false;
    std::optional<QString> _statusText;
    std::optional<QString> _installerPath;

    QStackedLayout* _faces;
    QWidget* _empty;
    QWidget* _currentFace;
    QPushButton* _check;
    QWidget* _newFace;
    QLabel* _title;
    QTextBrowser* _notes;
    QPushButton* _close;
    QPushButton* _main;
    QProgressBar* _bar;
    QLabel* _percent;
    QLabel* _status;
};
