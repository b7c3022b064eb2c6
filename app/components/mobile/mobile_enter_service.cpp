#include "components/mobile/mobile_enter_service.h"

#include "dao/app_dio.h"
#include "model/sys/user_detail_vo.h"
#include "state/bloc_provider.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_preferences.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>
#include <QWidget>
#include <exception>
#include <memory>

namespace {

const QString& mobileEnterServicePreferenceKey() {
    static const QString key = QStringLiteral("localTenantId");
    return key;
}

const QString& mobileEnterServiceHeaderName() {
    static const QString name = QStringLiteral("data-tenant");
    return name;
}

// What a new selection replaced, so that a failed entry can put it back.
struct MobileEnterServiceSnapshot {
    std::optional<qint64> selectedTenantId;
    bool selectionUnpublished = false;
    qint64 currentTenantId = 0;
    QString header;  // the raw "data-tenant" header; empty when unset
    std::optional<qint64> preference;
};

struct MobileEnterServicePreparation {
    quint64 generation = 0;
    quint64 serial = 0;  // tells this very preparation from a later one of the same enterprise
    QFuture<bool> future;
};

QFuture<bool> mobileEnterServiceReadyFuture() {
    QPromise<bool> promise;
    promise.start();
    promise.addResult(true);
    promise.finish();
    return promise.future();
}

struct MobileEnterServiceState {
    quint64 selectionGeneration = 0;
    std::optional<qint64> selectedTenantId;
    bool selectionUnpublished = false;
    QHash<qint64, MobileEnterServicePreparation> tenantPreparations;
    QFuture<bool> prepareQueue = mobileEnterServiceReadyFuture();
    quint64 nextSerial = 0;
};

MobileEnterServiceState& mobileEnterServiceState() {
    static MobileEnterServiceState state;
    return state;
}

std::optional<qint64> mobileEnterServiceStoredPreference() {
    if (!AppSp::hasPresf())
        return std::nullopt;
    return AppSp::presf().getInt(mobileEnterServicePreferenceKey());
}

void mobileEnterServiceStorePreference(std::optional<qint64> tenantId) {
    if (!AppSp::hasPresf()) {
        debugPrint(QStringLiteral("localTenantId not stored: the preferences store is not open"));
        return;
    }
    AppPreferences& preferences = AppSp::presf();
    const bool written = tenantId ? preferences.setInt(mobileEnterServicePreferenceKey(), *tenantId)
                                  : preferences.remove(mobileEnterServicePreferenceKey());
    if (!written)
        debugPrint(QStringLiteral("localTenantId could not be written"));
}

MobileEnterServiceSnapshot mobileEnterServiceTakeSnapshot(BlocProvider& provider) {
    const MobileEnterServiceState& state = mobileEnterServiceState();
    MobileEnterServiceSnapshot snapshot;
    snapshot.selectedTenantId = state.selectedTenantId;
    snapshot.selectionUnpublished = state.selectionUnpublished;
    snapshot.currentTenantId = provider.localTenantBLoC().value();
    snapshot.header = AppDio::instance().defaultHeader(mobileEnterServiceHeaderName());
    snapshot.preference = mobileEnterServiceStoredPreference();
    return snapshot;
}

void mobileEnterServiceSelectTenant(BlocProvider& provider, qint64 tenantId, bool publish) {
    MobileEnterServiceState& state = mobileEnterServiceState();
    provider.beginRealtimeTenantSelection(tenantId);
    if (state.selectedTenantId != tenantId)
        ++state.selectionGeneration;
    state.selectedTenantId = tenantId;
    state.selectionUnpublished = !publish && tenantId != provider.localTenantBLoC().value();
    mobileEnterServiceStorePreference(tenantId);
    AppDio::instance().setTenantHeader(tenantId);
    if (publish)
        provider.localTenantBLoC().update(tenantId);
}

bool mobileEnterServiceIsCurrentSelection(BlocProvider& provider, qint64 tenantId, quint64 generation) {
    const MobileEnterServiceState& state = mobileEnterServiceState();
    return state.selectedTenantId == tenantId && generation == state.selectionGeneration &&
           (tenantId == provider.localTenantBLoC().value() || state.selectionUnpublished);
}

void mobileEnterServiceRemovePreparation(qint64 tenantId, quint64 serial) {
    auto& preparations = mobileEnterServiceState().tenantPreparations;
    const auto it = preparations.constFind(tenantId);
    if (it != preparations.constEnd() && it->serial == serial)
        preparations.erase(it);
}

// Puts the selection that a failed entry replaced back in place.
void mobileEnterServiceRestore(BlocProvider& provider, const MobileEnterServiceSnapshot& snapshot) {
    MobileEnterServiceState& state = mobileEnterServiceState();
    ++state.selectionGeneration;
    state.selectedTenantId = snapshot.selectedTenantId;
    state.selectionUnpublished = snapshot.selectionUnpublished;
    if (provider.localTenantBLoC().value() != snapshot.currentTenantId)
        provider.localTenantBLoC().update(snapshot.currentTenantId);
    AppDio& dio = AppDio::instance();
    if (snapshot.header.isEmpty())
        dio.removeDefaultHeader(mobileEnterServiceHeaderName());
    else
        dio.setDefaultHeader(mobileEnterServiceHeaderName(), snapshot.header);
    mobileEnterServiceStorePreference(snapshot.preference);
}

QString mobileEnterServiceErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const TarnoError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Resumes in a later turn of the event loop, so that selections made in the same turn
// as the request have been made before the preparation looks at them.
QCoro::Task<> mobileEnterServiceNextTurn() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> future = promise->future();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [promise] { promise->finish(); }, Qt::QueuedConnection);
    co_await future;
}

// The server's confirmation that the signed-in user may access the selected enterprise,
// with the user's details for it.
QCoro::Task<UserDetailVo> mobileEnterServiceLoadAuthorizedUser() {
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

QCoro::Task<bool> mobileEnterServiceBody(QPointer<BlocProvider> provider, qint64 tenantId, quint64 generation,
                                         MobileEnterServiceSnapshot snapshot) {
    if (!provider || !mobileEnterServiceIsCurrentSelection(*provider, tenantId, generation))
        co_return false;
    std::exception_ptr failure;
    try {
        const UserDetailVo detail = co_await mobileEnterServiceLoadAuthorizedUser();
        if (!provider || !mobileEnterServiceIsCurrentSelection(*provider, tenantId, generation))
            co_return false;
        provider->userDetailBLoC().update(detail);
        co_await provider->prepareLocalCacheTenant(tenantId);
        if (!provider || !mobileEnterServiceIsCurrentSelection(*provider, tenantId, generation))
            co_return false;
        provider->userDetailBLoC().update(detail);
        provider->activateRealtimeTenant(tenantId);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (provider && mobileEnterServiceIsCurrentSelection(*provider, tenantId, generation)) {
        mobileEnterServiceRestore(*provider, snapshot);
        try {
            co_await provider->stopRealtime();
        } catch (...) {
            debugPrint(QStringLiteral("停止实时通道异常: ") +
                       mobileEnterServiceErrorText(std::current_exception()));
        }
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> mobileEnterServiceRun(QFuture<bool> previous, QPointer<BlocProvider> provider, qint64 tenantId,
                                    quint64 generation, quint64 serial, MobileEnterServiceSnapshot snapshot,
                                    std::shared_ptr<QPromise<bool>> promise) {
    try {
        co_await previous;
    } catch (...) {
        // The previous preparation's failure belongs to its own callers.
    }
    co_await mobileEnterServiceNextTurn();
    bool prepared = false;
    std::exception_ptr failure;
    try {
        prepared = co_await mobileEnterServiceBody(provider, tenantId, generation, std::move(snapshot));
    } catch (...) {
        failure = std::current_exception();
    }
    // Removed before the callers resume, so that a new request starts a new preparation.
    mobileEnterServiceRemovePreparation(tenantId, serial);
    if (failure)
        promise->setException(failure);
    else
        promise->addResult(prepared);
    promise->finish();
}

QCoro::Task<bool> mobileEnterServiceFalse() {
    co_return false;
}

QCoro::Task<bool> mobileEnterServiceAwait(QFuture<bool> future) {
    co_return co_await future;
}

}  // namespace

QCoro::Task<bool> MobileEnterService::prepareTenant(const QWidget* context, qint64 tenantId,
                                                    bool publishSelection, bool updateSelection) {
    BlocProvider& provider = BlocProvider::of(context);
    co_return co_await prepareTenant(provider, tenantId, publishSelection, updateSelection);
}

QCoro::Task<bool> MobileEnterService::prepareTenant(BlocProvider& provider, qint64 tenantId,
                                                    bool publishSelection, bool updateSelection) {
    MobileEnterServiceState& state = mobileEnterServiceState();
    MobileEnterServiceSnapshot snapshot = mobileEnterServiceTakeSnapshot(provider);
    if (updateSelection) {
        mobileEnterServiceSelectTenant(provider, tenantId, publishSelection);
    } else {
        if (provider.localTenantBLoC().value() != tenantId)
            return mobileEnterServiceFalse();
        mobileEnterServiceSelectTenant(provider, tenantId, false);
    }
    const quint64 generation = state.selectionGeneration;

    if (const auto running = state.tenantPreparations.constFind(tenantId);
        running != state.tenantPreparations.constEnd() && running->generation == generation)
        return mobileEnterServiceAwait(running->future);

    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    const QFuture<bool> future = promise->future();
    const quint64 serial = ++state.nextSerial;
    state.tenantPreparations.insert(tenantId, MobileEnterServicePreparation{generation, serial, future});
    const QFuture<bool> previous = state.prepareQueue;
    state.prepareQueue = future;
    startDetached(mobileEnterServiceRun(previous, QPointer<BlocProvider>(&provider), tenantId, generation,
                                        serial, std::move(snapshot), promise));
    return mobileEnterServiceAwait(future);
}

QCoro::Task<> MobileEnterService::leaveTenant(BlocProvider& provider) {
    MobileEnterServiceState& state = mobileEnterServiceState();
    QList<qint64> affected;
    if (const qint64 current = provider.localTenantBLoC().value(); current != 0)
        affected << current;
    if (state.selectedTenantId && *state.selectedTenantId != 0)
        affected << *state.selectedTenantId;
    ++state.selectionGeneration;
    state.selectedTenantId.reset();
    state.selectionUnpublished = false;
    for (const qint64 tenantId : affected)
        state.tenantPreparations.remove(tenantId);
    co_await provider.stopRealtime();
}

std::optional<qint64> MobileEnterService::selectedTenantId() {
    return mobileEnterServiceState().selectedTenantId;
}

void MobileEnterService::resetForTesting() {
    mobileEnterServiceState() = MobileEnterServiceState();
}
