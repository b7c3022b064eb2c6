#pragma once

#include "model/sys/basic_local_vo.h"
#include "services/local_cache/local_cache_api.h"
#include "services/local_cache/local_cache_projection_context.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class AppTimer;
class LocalCacheProjectionTarget;

// Finds master data that the dictionaries do not hold (deactivated or historical
// records): lookups of one namespace are gathered for a short window, asked from the
// server in one request, added to the dictionary as display-only history and handed to
// every waiting caller. The same id is never asked for twice at once within one tenant
// context, and ids the server reports as missing are remembered for the session.
class LocalCacheHistoricalResolver : public QObject {
    Q_OBJECT
public:
    using ContextReader = std::function<std::optional<LocalCacheProjectionContext>()>;
    using ActiveUnprojected = std::function<void(const QString& namespace_, const QString& objectId)>;
    using Dictionaries = QHash<QString, LocalCacheProjectionTarget*>;

    struct Tuning {
        std::chrono::milliseconds batchWindow{20};
        int maxBatchSize = 100;
        int maxRetries = 2;
        std::chrono::milliseconds retryDelay{100};  // doubled per retry
    };

    LocalCacheHistoricalResolver(LocalCacheApi& api, ContextReader currentContext,
                                 ActiveUnprojected onActiveUnprojected, Dictionaries dictionaries,
                                 AppClock& clock, QObject* parent = nullptr);
    LocalCacheHistoricalResolver(LocalCacheApi& api, ContextReader currentContext,
                                 ActiveUnprojected onActiveUnprojected, Dictionaries dictionaries,
                                 AppClock& clock, Tuning tuning, QObject* parent = nullptr);
    ~LocalCacheHistoricalResolver() override;

    // The record, or nullptr when there is none. Several callers of one id share the future.
    QFuture<BasicLocalVoPtr> resolve(const QString& namespace_, const QString& objectId);
    // Starts answering again and forgets the ids known to be missing.
    void startSession();
    // Answers every lookup not yet sent with none and sends nothing more.
    void stop();
    bool isStopped() const { return _stopped; }

private:
    struct Key {
        qint64 tenantId;
        qint64 serial;
        QString namespace_;
        QString objectId;
        bool operator==(const Key&) const = default;
    };
    struct BatchKey {
        qint64 tenantId;
        qint64 serial;
        QString namespace_;
        bool operator==(const BatchKey&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) {
        return qHashMulti(seed, key.tenantId, key.serial, key.namespace_, key.objectId);
    }
    friend size_t qHash(const BatchKey& key, size_t seed) {
        return qHashMulti(seed, key.tenantId, key.serial, key.namespace_);
    }
    using Completer = std::shared_ptr<QPromise<BasicLocalVoPtr>>;
    struct Pending {
        QStringList order;
        QHash<QString, Completer> completers;
    };

    void scheduleFlush(const BatchKey& batch, const LocalCacheProjectionContext& context,
                       std::chrono::milliseconds delay);
    void flush(const BatchKey& batch, const LocalCacheProjectionContext& context);
    QCoro::Task<> completeChunk(BatchKey batch, LocalCacheProjectionContext context, QStringList ids,
                                QList<Completer> completers);
    QCoro::Task<QList<LocalCacheResolvedObject>> resolveWithRetry(LocalCacheSource lane, QString namespace_,
                                                                  QStringList ids,
                                                                  LocalCacheProjectionContext context);
    bool stillCurrent(const LocalCacheProjectionContext& context) const;

    LocalCacheApi& _api;
    ContextReader _currentContext;
    ActiveUnprojected _onActiveUnprojected;
    Dictionaries _dictionaries;
    AppClock& _clock;
    Tuning _tuning;

    QHash<BatchKey, Pending> _pendingBatches;
    QHash<BatchKey, std::shared_ptr<AppTimer>> _batchTimers;
    QHash<Key, QFuture<BasicLocalVoPtr>> _inFlight;
    QSet<Key> _knownMissing;
    bool _stopped = false;
};
