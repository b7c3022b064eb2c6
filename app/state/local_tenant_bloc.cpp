#include "state/local_tenant_bloc.h"

#include "utils/debug_print.h"

void LocalTenantBLoC::update(qint64 tenantId) {
    consolePrint(QStringLiteral("设置LocalTenantBLoC ") + QString::number(tenantId));
    SingleValBLoC<qint64>::update(tenantId);
}
