#pragma once

#include <QCoroTask>
#include <optional>

class BlocProvider;
class QWidget;

// Makes an enterprise the one the client works in, and undoes that. Entering selects the
// enterprise (remembered for the next run, sent as the "data-tenant" header, published
// to the app), confirms with the server that the user may access it, prepares its local
// cache and switches live data on for it.
//
// Preparations run one after another. A repeated request for the enterprise whose
// preparation is running joins it; a preparation whose selection has been replaced or
// left meanwhile skips its remaining steps. A preparation that fails while its selection
// is still the current one puts the previous selection back (header, preference,
// published tenant) and stops live data, so that a refused enterprise is not left
// selected for this run or the next.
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
    static std::optional<qint64> selectedTenantId();

    // Tests only: forgets the selection and the pending preparations.
    static void resetForTesting();
};
