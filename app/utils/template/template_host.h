#pragma once

#include "model/sys/basic_local_vo.h"
#include "state/dictionary_bloc.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class LocalBLoC;
class LocalUnitBloc;

// What the template functions and export profiles read of the app-wide state: the
// local master-data dictionaries, the code dictionaries, the current tenant and the
// user's rights, with the two loads that fill missing entries.
class TemplateHost {
public:
    virtual ~TemplateHost() = default;

    // The dictionary of the namespace ("item", "unit", …), or null.
    virtual LocalBLoC* local(const QString& ns) const = 0;
    virtual LocalUnitBloc& units() const = 0;
    virtual DictionaryBLoC& dictionaries() const = 0;
    virtual qint64 currentTenantId() const = 0;
    virtual bool hasResource(const QString& code) const = 0;

    // The code dictionary of the type, loaded when missing. Throws ArgumentError
    // "dickey is empty" or StateError "加载数据字典失败：" + type.
    virtual QCoro::Task<DictionaryEntries> dictionaryCheckAwait(QString type) = 0;
    // The record from the namespace's dictionary, else a historical record; none for no id.
    virtual QCoro::Task<BasicLocalVoPtr> localCheckAwait(QString ns, std::optional<QString> id) = 0;
};

using TemplateHostPtr = std::shared_ptr<TemplateHost>;
