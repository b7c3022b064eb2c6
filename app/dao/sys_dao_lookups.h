#pragma once

#include "model/sys/basic_local_vo.h"
#include "model/sys/dictionary_vo.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class QObject;

// What the system calls' dictionary and master-data lookups need from the app-wide state:
// the dictionaries held so far, the local master-data dictionaries and the resolver of
// records they lack. The state holder provides it; the data access never reaches up.
class SysDaoLookups {
public:
    virtual ~SysDaoLookups() = default;

    // Destroyed with the lookups: a load that outlives it drops its result.
    virtual QObject* lookupsLifetime() = 0;

    // The server dictionary when it is held.
    virtual std::optional<DictionaryEntries> heldDictionary(const QString& key) const = 0;
    // Marks a load of `key` as under way; false when one already is.
    virtual bool startDictionaryLoad(const QString& key) = 0;
    virtual void finishDictionaryLoad(const QString& key) = 0;
    // Stores a loaded dictionary and publishes it.
    virtual void storeDictionary(const QString& key, const DictionaryEntries& entries) = 0;

    // Whether a local master-data dictionary of the namespace exists.
    virtual bool hasLocalDictionary(const QString& ns) const = 0;
    // The record the namespace's local dictionary holds, or null.
    virtual BasicLocalVoPtr heldLocalRecord(const QString& ns, const QString& id) const = 0;
    // The record of an id the local dictionary lacks, from the server's history.
    virtual QCoro::Task<BasicLocalVoPtr> resolveHistoricalRecord(QString ns, QString id) = 0;
};
