#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class BizTagScanDiagnostics;
class QKeyEvent;

// A card handed to a consumer.
struct BizTagCardScanEvent {
    QString cardNo;
    std::optional<qint64> tenantId;
    QDateTime scannedAt;
};

// The handle of one registration with the hub; disposing it undoes the registration once.
class BizTagCardScanRegistration {
public:
    explicit BizTagCardScanRegistration(std::function<void()> release) : _release(std::move(release)) {}
    BizTagCardScanRegistration(const BizTagCardScanRegistration&) = delete;
    BizTagCardScanRegistration& operator=(const BizTagCardScanRegistration&) = delete;

    bool disposed() const { return _disposed; }
    void dispose();

private:
    std::function<void()> _release;
    bool _disposed = false;
};

// The app-wide card-scan hub: a read card is offered to the registered consumers,
// highest priority first and, among equals, the newest first, until one takes it. It
// also arbitrates between the keyboard path and focused text fields.
class BizTagCardScanBLoC {
public:
    // True when the consumer took the card (also when it refused it with a message).
    using Consumer = std::function<QCoro::Task<bool>(BizTagCardScanEvent event)>;
    using Eligibility = std::function<bool()>;
    using KeyboardCapture = std::function<bool(const QString& cardNo)>;
    using KeyboardTerminator = std::function<bool(const QKeyEvent& event)>;

    BizTagCardScanBLoC(BizTagScanDiagnostics& diagnostics, AppClock& clock);
    ~BizTagCardScanBLoC();

    std::unique_ptr<BizTagCardScanRegistration> registerConsumer(const QString& label, Consumer callback,
                                                                 qint64 priority,
                                                                 Eligibility isEligible = {});
    // The card number is passed on as given: callers normalise it.
    QCoro::Task<bool> dispatch(QString cardNo, std::optional<qint64> tenantId = std::nullopt,
                               std::optional<QString> sourceUri = std::nullopt);

    std::unique_ptr<BizTagCardScanRegistration> registerKeyboardCapture(KeyboardCapture handler);
    // One slot: the newest terminator wins; releasing an older one leaves it.
    std::unique_ptr<BizTagCardScanRegistration> registerKeyboardTerminator(KeyboardTerminator handler);
    bool captureKeyboardScan(const QString& cardNo) const;
    bool preflightKeyboardTerminator(const QKeyEvent& event) const;

    int consumerCount() const { return static_cast<int>(_consumers->size()); }

private:
    struct ConsumerEntry;
    struct CaptureEntry;
    struct TerminatorEntry;
    struct Lists;

    void log(const QString& message) const;

    BizTagScanDiagnostics& _diagnostics;
    AppClock& _clock;
    // Shared with the release actions, which may outlive a dispatch but not the hub's owner.
    std::shared_ptr<std::vector<std::shared_ptr<ConsumerEntry>>> _consumers;
    std::shared_ptr<std::vector<std::shared_ptr<CaptureEntry>>> _captures;
    std::shared_ptr<std::shared_ptr<TerminatorEntry>> _terminator;
    qint64 _order = 0;
};
