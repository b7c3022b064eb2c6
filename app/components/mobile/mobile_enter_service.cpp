#include "components/mobile/mobile_enter_service.h"

#include "state/bloc_provider.h"
#include "state/live_data_session.h"

#include <QWidget>

QCoro::Task<bool> MobileEnterService::prepareTenant(const QWidget* context, qint64 tenantId,
                                                    bool publishSelection, bool updateSelection) {
    return prepareTenant(BlocProvider::of(context), tenantId, publishSelection, updateSelection);
}

QCoro::Task<bool> MobileEnterService::prepareTenant(BlocProvider& provider, qint64 tenantId,
                                                    bool publishSelection, bool updateSelection) {
    return provider.session().enterTenant(tenantId, publishSelection, updateSelection);
}

QCoro::Task<> MobileEnterService::leaveTenant(BlocProvider& provider) {
    return provider.session().leaveTenant();
}

std::optional<qint64> MobileEnterService::selectedTenantId(BlocProvider& provider) {
    return provider.session().selectedTenantId();
}
