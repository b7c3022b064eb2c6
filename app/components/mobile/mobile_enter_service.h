#pragma once

#include <QCoroTask>
#include <optional>

class BlocProvider;
class QWidget;

// Makes an enterprise the one the client works in, and undoes that: the entry of the
// state holder's live-data session (LiveDataSession::enterTenant), reached from a screen.
// Entering selects the enterprise (remembered for the next run, sent as the
// "data-tenant" header, published to the app), confirms with the server that the user
// may access it, prepares its local cache and switches live data on for it.
class MobileEnterService {
public:
    // Selects the enterprise and prepares it. Completes with true when the preparation
    // ran to its end for this selection, false when it was dropped because the selection
    // changed or was left (or, with updateSelection false, because the enterprise is not
    // the current one). Fails with the preparation's failure.
    static QCoro::Task<bool> prepareTenant(const QWidget* context, qint64 tenantId,
                                           bool publishSelection = true, bool updateSelection = true);
    static QCoro::Task<bool> prepareTenant(BlocProvider& provider, qint64 tenantId,
                                           bool publishSelection = true, bool updateSelection = true);

    // Drops the selection and every pending preparation of the affected enterprises and
    // stops live data. Leaves the current tenant and the stored preference alone.
    static QCoro::Task<> leaveTenant(BlocProvider& provider);

    // The enterprise of the current selection; none before the first entry and after a leave.
    static std::optional<qint64> selectedTenantId(BlocProvider& provider);
};
