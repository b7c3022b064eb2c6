#pragma once

#include "utils/template/template_host.h"

class BlocProvider;

// The template host over the app-wide state holder and the system calls.
class BlocProviderTemplateHost : public TemplateHost {
public:
    explicit BlocProviderTemplateHost(BlocProvider& provider) : _provider(provider) {}

    LocalBLoC* local(const QString& ns) const override;
    LocalUnitBloc& units() const override;
    DictionaryBLoC& dictionaries() const override;
    qint64 currentTenantId() const override;
    bool hasResource(const QString& code) const override;
    QCoro::Task<DictionaryEntries> dictionaryCheckAwait(QString type) override;
    QCoro::Task<BasicLocalVoPtr> localCheckAwait(QString ns, std::optional<QString> id) override;

private:
    BlocProvider& _provider;
};
