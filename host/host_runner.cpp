#include "host_runner.h"

#include "app/main.h"
#include "biz_tag_raw_input_channel.h"
#include "host_method_channel.h"
#include "installer_channel.h"
#include "platform/host_platform.h"
#include "platform/posix/scripted_raw_input.h"
#include "platform/text_utils.h"
#include "remote_support/remote_support_helper.h"
#include "remote_support_channel.h"
#include "user_data_cookie_protector.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include "platform/win32/win32_host_platform.h"
#include "platform/win32/win32_raw_input.h"
#include "platform/win32/win32_window_support.h"

#include <windows.h>
#include <QAbstractNativeEventFilter>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace {

// Raw-input messages of the main window go to the raw-input channel before Qt sees them;
// a consumed record is answered with the default handling.
class HostRunnerRawInputFilter final : public QAbstractNativeEventFilter {
public:
    HostRunnerRawInputFilter(BizTagRawInputChannel& channel, HWND window)
        : _channel(channel), _window(window) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
        if (type != "windows_generic_MSG")
            return false;
        auto* msg = static_cast<MSG*>(message);
        if (msg->hwnd != _window)
            return false;
        if (msg->message == WM_INPUT && _channel.HandleRawInput(static_cast<std::uintptr_t>(msg->lParam))) {
            *result = DefWindowProcW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
            return true;
        }
        if (msg->message == WM_INPUT_DEVICE_CHANGE)
            _channel.HandleDeviceChange(msg->wParam, static_cast<std::uint64_t>(msg->lParam));
        // The user switched the system theme: the title bar follows.
        if (IsSystemThemeChangeMessage(msg->message))
            ApplySystemTheme(reinterpret_cast<std::uintptr_t>(msg->hwnd));
        return false;
    }

private:
    BizTagRawInputChannel& _channel;
    HWND _window;
};

}  // namespace
#else
#include "platform/posix/posix_host_platform.h"
#endif

HostServices defaultHostServices() {
#if defined(_WIN32)
    return HostServices{std::make_shared<Win32HostPlatform>(), std::make_shared<Win32RawInput>()};
#else
    // Off Windows the machine's services are stand-ins over a folder of their own.
    QString root = qEnvironmentVariable("TARNO_HOST_MACHINE_ROOT");
    if (root.isEmpty())
        root = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                   .filePath(QStringLiteral("Tarno_Host/machine"));
    QDir().mkpath(root);
    HostServices services;
    services.platform = std::make_shared<PosixHostPlatform>(root.toStdString());
    services.rawInput = std::make_shared<ScriptedRawInput>();
    return services;
#endif
}

std::optional<int> runHostHelperMode(int argc, char** argv, HostPlatform& platform) {
    if (argc != 3 || std::strcmp(argv[1], "--remote-support-helper") != 0)
        return std::nullopt;
#if defined(_WIN32)
    return RunRemoteSupportHelper(platform, Utf8ToWide(argv[2]));
#else
    // Exit statuses carry 8 bits here; the helper's codes go to the starter whole.
    PosixHostPlatform::keepExitReportToSelf();
    return PosixHostPlatform::reportExitCode(RunRemoteSupportHelper(platform, Utf8ToWide(argv[2])));
#endif
}

int runTarnoHost(QApplication& application, const QStringList& appArguments, const QString& dataFolder,
                 HostServices services) {
    QPointer<QWidget> window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("TarnoMainWindow"));
    window->setWindowTitle(QStringLiteral("Tarno_MES"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setGeometry(10, 10, 1920, 1080);
    window->winId();  // creates the native window now, while it stays hidden
    if (!window->windowHandle()) {
        std::fprintf(stderr, "Tarno_Host: the main window could not be created\n");
        delete window;
        return 1;
    }
#if defined(_WIN32)
    // The executable's icon 101 and the title bar of the user's app theme.
    if (HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101)))
        window->setWindowIcon(QIcon(QPixmap::fromImage(QImage::fromHICON(icon))));
    ApplySystemTheme(static_cast<std::uintptr_t>(window->winId()));
#endif

    QLibrary library(QDir(dataFolder).filePath(QStringLiteral("app")));
    auto entry = reinterpret_cast<TarnoAppMainFunction>(library.resolve("tarno_app_main"));
    if (!entry) {
        std::fprintf(stderr, "Tarno_Host: cannot load the app: %s\n",
                     library.errorString().toLocal8Bit().constData());
        delete window;
        return 1;
    }

    // Declared in the reverse order of their release: the raw-input channel goes first.
    auto installer = std::make_unique<InstallerChannel>(services.platform);
    std::unique_ptr<RemoteSupportChannel> remoteSupport = CreateRemoteSupportChannel(services.platform);
    auto rawInput = std::make_unique<BizTagRawInputChannel>(*services.rawInput,
                                                            static_cast<std::uintptr_t>(window->winId()));
    if (auto* scripted = dynamic_cast<ScriptedRawInput*>(services.rawInput.get()))
        scripted->setLiveWindow(static_cast<std::uintptr_t>(window->winId()));
#if defined(_WIN32)
    HostRunnerRawInputFilter rawInputFilter(*rawInput, reinterpret_cast<HWND>(window->winId()));
    application.installNativeEventFilter(&rawInputFilter);
#endif
    TarnoHostContext context;
    context.window = window;
    context.arguments = appArguments;
    context.channels = {rawInput->channel(), remoteSupport->channel(), installer->channel()};
    if (services.platform->hasUserDataProtection())
        context.cookieProtector = std::make_shared<UserDataCookieProtector>(services.platform);

    QObject::connect(window, &QObject::destroyed, &application, &QCoreApplication::quit);
    application.setQuitOnLastWindowClosed(false);
    if (entry(&context) != 0) {
        std::fprintf(stderr, "Tarno_Host: the app failed to start\n");
        delete window;
        return 1;
    }
    application.exec();
    delete window;  // when the loop ended for another reason
#if defined(_WIN32)
    application.removeNativeEventFilter(&rawInputFilter);
#endif
    rawInput.reset();
    remoteSupport.reset();
    installer.reset();
    return 0;
}
