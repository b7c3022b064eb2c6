#pragma once

#include "components/desktop/product/tag/desktop_biz_tag_scan_coordinator.h"
#include "components/desktop/product/tag/global_tag_keyboard_parser.h"
#include "components/desktop/product/tag/global_tag_raw_input_buffers.h"
#include "dao/biz_tag_dao.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class BizTagCardScanRegistration;
class BizTagWindowsRawInput;
class BlocProvider;
class QKeyEvent;
class QWidget;
struct BizTagCardScanEvent;
struct BizTagRawInputPipe;
struct BizTagWindowsRawInputEvent;

// Where a card may go and what the listener reads of the app around it.
struct GlobalTagKeyboardListenerContext {
    // Cards are handed on only while this answers true (an enterprise is entered and the
    // login page is not showing).
    std::function<bool()> isTenantEntered;
    // The router's current location, for the records.
    std::function<QString()> route;
    // Loads a tag; defaults to the server.
    std::function<QCoro::Task<BizTagDao::TagReply>(BizTagVo probe)> loadTag;
    // Shows the tag action dialog for a loaded tag and completes when it closes; absent:
    // the global tag action dialog on `dialogParent`.
    std::function<QCoro::Task<>(BizTagVo tag)> openDialog;
    QWidget* dialogParent = nullptr;
};

// Every card read anywhere in the app enters here: the app-wide event filter parses the
// keyboard stream, the raw-input readers are read per device, copies of one read arriving
// by both roads are dropped, and each card is offered to the app's scan hub. When no
// open screen claims it, the listener's own consumer loads the tag and opens its action
// dialog, one at a time.
class GlobalTagKeyboardListener : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 globalConsumerPriority = 0;
    static inline const char* const preferenceKey = "biz_tag_windows_text_input_enabled";

    // `microseconds` is a monotonic clock; `rawInput` may be null (no raw-input readers).
    GlobalTagKeyboardListener(BlocProvider& provider, GlobalTagKeyboardListenerContext context,
                              std::unique_ptr<BizTagWindowsRawInput> rawInput, AppClock& clock,
                              GlobalTagKeyboardParser::Clock microseconds, QObject* parent = nullptr);
    ~GlobalTagKeyboardListener() override;

    // The app's listener: an application-wide event filter living as long as `root`.
    static GlobalTagKeyboardListener* install(QWidget* root, BlocProvider& provider,
                                              std::function<bool()> isTenantEntered,
                                              std::function<QString()> route,
                                              std::optional<BizTagRawInputPipe> rawInputPipe);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // True when the key event is consumed (an Enter whose card a focused input took).
    bool handleKeyEvent(const QKeyEvent& event);
    void handleWindowsRawInputEvent(const BizTagWindowsRawInputEvent& event);
    void handleApplicationState(Qt::ApplicationState state);
    // The "global_tag_loader" consumer: loads the tag and opens its dialog; always consumes.
    QCoro::Task<bool> handleGlobalCardScan(BizTagCardScanEvent event);

    bool windowsRawInputEnabled() const { return _windowsRawInputEnabled; }
    bool dialogOpen() const { return _dialogOpen; }
    const GlobalTagKeyboardParser& keyboard() const { return _keyboard; }
    const GlobalTagRawInputBuffers& rawInputBuffers() const { return _rawInput; }
    const DesktopBizTagScanCoordinator& coordinator() const { return _coordinator; }

private:
    void acceptCard(const QString& cardNo, DesktopBizTagScanSource source);
    void dispatchCard(const QString& cardNo);
    QCoro::Task<> openGlobalTagActionDialog(BizTagVo tag);
    void handleWindowsRawInputSettingChanged();
    void syncWindowsRawInput();
    void record(const QString& category, const QString& message) const;
    GlobalTagKeyboardParser::Focus currentFocus() const;

    BlocProvider& _provider;
    GlobalTagKeyboardListenerContext _context;
    std::unique_ptr<BizTagWindowsRawInput> _windowsRawInput;
    AppClock& _clock;
    GlobalTagKeyboardParser _keyboard;
    GlobalTagRawInputBuffers _rawInput;
    DesktopBizTagScanCoordinator _coordinator;
    std::unique_ptr<BizTagCardScanRegistration> _consumerRegistration;
    std::unique_ptr<BizTagCardScanRegistration> _terminatorRegistration;
    int _settingsListener = -1;
    bool _windowsRawInputEnabled = true;
    bool _composing = false;
    bool _dialogOpen = false;
    bool _disposed = false;
    std::shared_ptr<bool> _alive;
};
