#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A failure reported by SQLite, with its extended result code.
class SqliteException : public std::runtime_error {
public:
    SqliteException(int resultCode, const QString& message);
    int resultCode() const { return _resultCode; }
    // The primary result code (SQLITE_CORRUPT, SQLITE_BUSY, ...).
    int primaryResultCode() const { return _resultCode & 0xFF; }
    const QString& message() const { return _message; }

private:
    int _resultCode;
    QString _message;
};

class SqliteConnection;

// One prepared statement. Values are bound by position (1-based), never spliced into SQL.
// A statement belongs to the thread of its connection.
class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    ~SqliteStatement();

    SqliteStatement& bind(int index, qint64 value);
    SqliteStatement& bind(int index, int value) { return bind(index, static_cast<qint64>(value)); }
    SqliteStatement& bind(int index, double value);
    SqliteStatement& bind(int index, const QString& value);  // a null QString binds NULL
    SqliteStatement& bind(int index, const char* utf8);
    // Text already encoded as UTF-8; the bytes are kept until reset.
    SqliteStatement& bindUtf8(int index, QByteArray utf8);
    SqliteStatement& bindNull(int index);
    SqliteStatement& bind(int index, const std::optional<qint64>& value);
    SqliteStatement& bind(int index, const std::optional<QString>& value);

    // Steps once: true when a row is available, false when the statement is done.
    bool step();
    // Steps to the end, for statements without rows.
    void execute();
    // Makes the statement ready to run again with new bindings.
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    bool isInteger(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    // The column's UTF-8 bytes without a copy; valid until the next step or reset.
    QByteArrayView utf8(int column) const;
    // The column as text, whatever its storage class ("ok" from PRAGMA quick_check).
    QString valueText(int column) const { return text(column); }

private:
    friend class SqliteConnection;
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : _db(db), _statement(statement) {}
    void check(int rc) const;

    sqlite3* _db = nullptr;
    sqlite3_stmt* _statement = nullptr;
    // Bound texts stay alive until reset; QStrings are held by reference count, not copied.
    std::vector<QByteArray> _texts;
    std::vector<QString> _strings;
};

// An open database handle. Used on one thread only: the worker of the database's owner.
class SqliteConnection {
public:
    SqliteConnection() = default;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection();

    // Opens (and creates when missing) the file; throws SqliteException.
    void open(const QString& path);
    void close();
    bool isOpen() const { return _db != nullptr; }
    const QString& path() const { return _path; }

    void setBusyTimeout(int milliseconds);
    // Runs statements without parameters (DDL, PRAGMA, BEGIN, COMMIT).
    void exec(const char* sql);
    SqliteStatement prepare(const char* sql);
    SqliteStatement prepare(const QString& sql);

    qint64 userVersion();
    void setUserVersion(qint64 version);
    bool inTransaction() const;
    qint64 changes() const;

    sqlite3* handle() const { return _db; }

private:
    [[noreturn]] void fail(int rc) const;

    sqlite3* _db = nullptr;
    QString _path;
};
