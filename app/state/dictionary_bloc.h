#pragma once

#include "model/sys/dictionary_vo.h"
#include "utils/json_value.h"
#include "utils/linked_hash_map.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

// The server dictionaries loaded so far, by type name. Loading belongs to the
// dictionary check of the system calls, which stores what the server returned
// through update(); `changed` carries each stored dictionary after update() returns.
class DictionaryBLoC : public QObject {
    Q_OBJECT
public:
    // Holds the built-in dictionary "common_cs_color".
    explicit DictionaryBLoC(QObject* parent = nullptr);

    const QHash<QString, DictionaryEntries>& map() const { return _map; }

    // Replaces the dictionary of the type, then publishes it.
    void update(const QString& type, const DictionaryEntries& entries);

    // The display text of a code; empty for an empty type or code, a type not
    // loaded, an unknown code or an entry without text. Never loads anything.
    QString getDicText(const QString& type, const QString& value) const;
    // A value that is not text is looked up by its text form (the number 3 as "3").
    QString getDicText(const QString& type, const JsonValue& value) const;

    // The loads under way: startLoading is true when the key was not being loaded yet.
    bool startLoading(const QString& type);
    void finishLoading(const QString& type) { _loading.remove(type); }
    const QSet<QString>& loadingKeys() const { return _loading; }

Q_SIGNALS:
    void changed(const QString& type, const DictionaryEntries& entries);

private:
    QHash<QString, DictionaryEntries> _map;
    QSet<QString> _loading;
};
