#include "utils/template/bloc_provider_template_host.h"

#include "dao/sys_dao.h"
#include "state/bloc_provider.h"
#include "state/local_tenant_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"

LocalBLoC* BlocProviderTemplateHost::local(const QString& ns) const {
    return _provider.local(ns);
}

LocalUnitBloc& BlocProviderTemplateHost::units() const {
    return _provider.unitBloc();
}

DictionaryBLoC& BlocProviderTemplateHost::dictionaries() const {
    return _provider.dictionaryBLoC();
}

qint64 BlocProviderTemplateHost::currentTenantId() const {
    return _provider.localTenantBLoC().value();
}

bool BlocProviderTemplateHost::hasResource(const QString& code) const {
    return _provider.userDetailBLoC().hasResource(code);
}

QCoro::Task<DictionaryEntries> BlocProviderTemplateHost::dictionaryCheckAwait(QString type) {
    return SysDao::dictionaryCheckAwait(_provider, std::move(type));
}

QCoro::Task<BasicLocalVoPtr> BlocProviderTemplateHost::localCheckAwait(QString ns,
                                                                       std::optional<QString> id) {
    return SysDao::localCheckAwait(_provider, std::move(ns), std::move(id));
}
