#pragma once

#include "utils/sqlite/sqlite_connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <ostream>

// Readable failures for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// A connection of the test's own thread on a store file, for arranging and reading rows
// behind the repository's back.
class AgentStoreRawFile {
public:
    explicit AgentStoreRawFile(const QString& path) {
        _connection.open(path);
        _connection.setBusyTimeout(5000);
        _connection.exec("PRAGMA foreign_keys = ON");
    }

    SqliteConnection& connection() { return _connection; }
    void exec(const QString& sql) { _connection.exec(sql.toUtf8().constData()); }

    // The first column of the first row as text ("" when there is no row, "NULL" for null).
    QString scalar(const QString& sql, std::initializer_list<QString> args = {}) {
        SqliteStatement s = _connection.prepare(sql);
        int index = 1;
        for (const QString& arg : args)
            s.bind(index++, arg);
        if (!s.step())
            return {};
        return s.isNull(0) ? QStringLiteral("NULL") : s.valueText(0);
    }

    // Every row, its columns joined by "|".
    QStringList rows(const QString& sql) {
        SqliteStatement s = _connection.prepare(sql);
        QStringList out;
        while (s.step()) {
            QStringList columns;
            for (int i = 0; i < s.columnCount(); ++i)
                columns << (s.isNull(i) ? QStringLiteral("NULL") : s.valueText(i));
            out << columns.join(u'|');
        }
        return out;
    }

    QStringList columns(const QString& table) {
        QStringList names;
        SqliteStatement s = _connection.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (s.step())
            names << s.text(1);
        return names;
    }

private:
    SqliteConnection _connection;
};
