#include "rxdart/biz_tag_card_scan_bloc.h"

#include "utils/app_clock.h"
#include "utils/biz_tag_scan_diagnostics.h"
#include "utils/debug_print.h"
#include "utils/errors.h"

#include <QKeyEvent>
#include <QStringList>
#include <algorithm>
#include <exception>

struct BizTagCardScanBLoC::ConsumerEntry {
    Consumer callback;
    qint64 priority = 0;
    qint64 order = 0;
    QString label;
    Eligibility isEligible;

    bool eligible() const { return !isEligible || isEligible(); }
};

struct BizTagCardScanBLoC::CaptureEntry {
    KeyboardCapture handler;
};

struct BizTagCardScanBLoC::TerminatorEntry {
    KeyboardTerminator handler;
};

namespace {

const QString kBizTagCardScanSource = QStringLiteral("BLOC");

}  // namespace

void BizTagCardScanRegistration::dispose() {
    if (_disposed)
        return;
    _disposed = true;
    if (_release)
        _release();
}

BizTagCardScanBLoC::BizTagCardScanBLoC(BizTagScanDiagnostics& diagnostics, AppClock& clock)
    : _diagnostics(diagnostics)
    , _clock(clock)
    , _consumers(std::make_shared<std::vector<std::shared_ptr<ConsumerEntry>>>())
    , _captures(std::make_shared<std::vector<std::shared_ptr<CaptureEntry>>>())
    , _terminator(std::make_shared<std::shared_ptr<TerminatorEntry>>()) {}

BizTagCardScanBLoC::~BizTagCardScanBLoC() = default;

void BizTagCardScanBLoC::log(const QString& message) const {
    _diagnostics.record(kBizTagCardScanSource, message);
}

std::unique_ptr<BizTagCardScanRegistration> BizTagCardScanBLoC::registerConsumer(const QString& label,
                                                                                 Consumer callback,
                                                                                 qint64 priority,
                                                                                 Eligibility isEligible) {
    auto entry = std::make_shared<ConsumerEntry>(
        ConsumerEntry{std::move(callback), priority, _order++, label, std::move(isEligible)});
    _consumers->push_back(entry);
    log(QStringLiteral("consumer registered label=%1 priority=%2 order=%3 total=%4")
            .arg(label)
            .arg(priority)
            .arg(entry->order)
            .arg(_consumers->size()));
    std::weak_ptr<std::vector<std::shared_ptr<ConsumerEntry>>> weakList = _consumers;
    BizTagScanDiagnostics* diagnostics = &_diagnostics;
    return std::make_unique<BizTagCardScanRegistration>([weakList, entry, diagnostics] {
        auto list = weakList.lock();
        if (!list)
            return;
        const auto it = std::find(list->begin(), list->end(), entry);
        if (it == list->end())
            return;
        list->erase(it);
        diagnostics->record(kBizTagCardScanSource,
                            QStringLiteral("consumer disposed label=%1 priority=%2 order=%3 total=%4")
                                .arg(entry->label)
                                .arg(entry->priority)
                                .arg(entry->order)
                                .arg(list->size()));
    });
}

QCoro::Task<bool> BizTagCardScanBLoC::dispatch(QString cardNo, std::optional<qint64> tenantId,
                                               std::optional<QString> sourceUri) {
    const qint64 start = _clock.elapsedMs();
    const BizTagCardScanEvent event{cardNo, tenantId, _clock.now().toLocalTime()};
    // The list outlives this dispatch even if the hub's owner goes while a consumer runs.
    const auto live = _consumers;
    BizTagScanDiagnostics& diagnostics = _diagnostics;
    AppClock& clock = _clock;
    auto record = [&diagnostics](const QString& message) {
        diagnostics.record(kBizTagCardScanSource, message);
    };

    record(QStringLiteral("dispatch start cardNo=%1 tenantId=%2 sourceUri=%3 registered=%4")
               .arg(cardNo, tenantId ? QString::number(*tenantId) : QStringLiteral("null"),
                    sourceUri.value_or(QStringLiteral("null")))
               .arg(live->size()));
    auto ordered = *live;
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        if (a->priority != b->priority)
            return a->priority > b->priority;
        return a->order > b->order;
    });
    QStringList order;
    for (const auto& consumer : ordered)
        order << QStringLiteral("%1(p=%2,o=%3)")
                     .arg(consumer->label)
                     .arg(consumer->priority)
                     .arg(consumer->order);
    record(QStringLiteral("dispatch order=") + order.join(QStringLiteral(" > ")));

    for (const auto& consumer : ordered) {
        const bool stillLive = std::find(live->begin(), live->end(), consumer) != live->end();
        if (!stillLive || !consumer->eligible()) {
            record(QStringLiteral("consumer skipped because disposed or ineligible label=") +
                   consumer->label);
            continue;
        }
        record(QStringLiteral("consumer invoke label=%1 priority=%2 order=%3")
                   .arg(consumer->label)
                   .arg(consumer->priority)
                   .arg(consumer->order));
        const qint64 invokedAt = clock.elapsedMs();
        bool consumed = false;
        try {
            auto callback = consumer->callback;
            consumed = co_await callback(event);
        } catch (...) {
            const QString error = describeError(std::current_exception());
            record(QStringLiteral("consumer error label=%1 error=%2").arg(consumer->label, error));
            debugPrint(
                QStringLiteral("BizTagCardScanBLoC consumer %1 failed: %2").arg(consumer->label, error));
            consumed = false;
        }
        record(QStringLiteral("consumer result label=%1 consumed=%2 durationMs=%3")
                   .arg(consumer->label, consumed ? QStringLiteral("true") : QStringLiteral("false"))
                   .arg(clock.elapsedMs() - invokedAt));
        if (consumed) {
            record(QStringLiteral("dispatch consumed durationMs=%1").arg(clock.elapsedMs() - start));
            co_return true;
        }
    }
    record(QStringLiteral("dispatch unconsumed durationMs=%1").arg(clock.elapsedMs() - start));
    co_return false;
}

std::unique_ptr<BizTagCardScanRegistration> BizTagCardScanBLoC::registerKeyboardCapture(
    KeyboardCapture handler) {
    auto entry = std::make_shared<CaptureEntry>(CaptureEntry{std::move(handler)});
    _captures->push_back(entry);
    std::weak_ptr<std::vector<std::shared_ptr<CaptureEntry>>> weakList = _captures;
    return std::make_unique<BizTagCardScanRegistration>([weakList, entry] {
        if (auto list = weakList.lock())
            std::erase(*list, entry);
    });
}

std::unique_ptr<BizTagCardScanRegistration> BizTagCardScanBLoC::registerKeyboardTerminator(
    KeyboardTerminator handler) {
    auto entry = std::make_shared<TerminatorEntry>(TerminatorEntry{std::move(handler)});
    *_terminator = entry;
    std::weak_ptr<std::shared_ptr<TerminatorEntry>> weakSlot = _terminator;
    return std::make_unique<BizTagCardScanRegistration>([weakSlot, entry] {
        auto slot = weakSlot.lock();
        if (slot && *slot == entry)
            slot->reset();
    });
}

bool BizTagCardScanBLoC::captureKeyboardScan(const QString& cardNo) const {
    // A screen that binds, issues or replaces cards is waiting: the card must reach it by dispatch.
    for (const auto& consumer : *_consumers) {
        if (consumer->priority >= 100 && consumer->eligible())
            return false;
    }
    const auto captures = *_captures;
    for (auto it = captures.rbegin(); it != captures.rend(); ++it) {
        if ((*it)->handler && (*it)->handler(cardNo))
            return true;
    }
    return false;
}

bool BizTagCardScanBLoC::preflightKeyboardTerminator(const QKeyEvent& event) const {
    if (event.type() != QEvent::KeyPress)
        return false;
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        return false;
    const auto terminator = *_terminator;
    return terminator && terminator->handler && terminator->handler(event);
}
