#include "utils/sqlite/sqlite_connection.h"

#include <sqlite3.h>

#include <utility>

SqliteException::SqliteException(int resultCode, const QString& message)
    : std::runtime_error(message.toStdString()), _resultCode(resultCode), _message(message) {}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : _db(std::exchange(other._db, nullptr))
    , _statement(std::exchange(other._statement, nullptr))
    , _texts(std::move(other._texts))
    , _strings(std::move(other._strings)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        if (_statement)
            sqlite3_finalize(_statement);
        _db = std::exchange(other._db, nullptr);
        _statement = std::exchange(other._statement, nullptr);
        _texts = std::move(other._texts);
        _strings = std::move(other._strings);
    }
    return *this;
}

SqliteStatement::~SqliteStatement() {
    if (_statement)
        sqlite3_finalize(_statement);
}

void SqliteStatement::check(int rc) const {
    if (rc != SQLITE_OK)
        throw SqliteException(sqlite3_extended_errcode(_db), QString::fromUtf8(sqlite3_errmsg(_db)));
}

SqliteStatement& SqliteStatement::bind(int index, qint64 value) {
    check(sqlite3_bind_int64(_statement, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
    check(sqlite3_bind_double(_statement, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const QString& value) {
    if (value.isNull())
        return bindNull(index);
    // UTF-16 as it is: SQLite converts while it stores, and no copy is made here.
    _strings.push_back(value);
    const QString& held = _strings.back();
    check(sqlite3_bind_text16(_statement, index, held.utf16(), static_cast<int>(held.size() * 2),
                              SQLITE_STATIC));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const char* utf8) {
    if (!utf8)
        return bindNull(index);
    check(sqlite3_bind_text(_statement, index, utf8, -1, SQLITE_TRANSIENT));
    return *this;
}

SqliteStatement& SqliteStatement::bindUtf8(int index, QByteArray utf8) {
    _texts.push_back(std::move(utf8));
    const QByteArray& bytes = _texts.back();
    check(sqlite3_bind_text(_statement, index, bytes.constData(), static_cast<int>(bytes.size()),
                            SQLITE_STATIC));
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
    check(sqlite3_bind_null(_statement, index));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<qint64>& value) {
    return value ? bind(index, *value) : bindNull(index);
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<QString>& value) {
    return value ? bind(index, *value) : bindNull(index);
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw SqliteException(sqlite3_extended_errcode(_db), QString::fromUtf8(sqlite3_errmsg(_db)));
}

void SqliteStatement::execute() {
    while (step()) {
    }
}

void SqliteStatement::reset() {
    sqlite3_reset(_statement);
    sqlite3_clear_bindings(_statement);
    _texts.clear();
    _strings.clear();
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(_statement);
}

bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(_statement, column) == SQLITE_NULL;
}

bool SqliteStatement::isInteger(int column) const {
    return sqlite3_column_type(_statement, column) == SQLITE_INTEGER;
}

qint64 SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(_statement, column);
}

double SqliteStatement::real(int column) const {
    return sqlite3_column_double(_statement, column);
}

QString SqliteStatement::text(int column) const {
    if (isNull(column))
        return {};
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(_statement, column));
}

QByteArrayView SqliteStatement::utf8(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
    return QByteArrayView(data, sqlite3_column_bytes(_statement, column));
}

SqliteConnection::~SqliteConnection() {
    close();
}

void SqliteConnection::open(const QString& path) {
    close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close(db);
        throw SqliteException(code, message);
    }
    sqlite3_extended_result_codes(db, 1);
    _db = db;
    _path = path;
}

void SqliteConnection::close() {
    if (!_db)
        return;
    // Statements are finalised by their owners; close_v2 defers until they are.
    sqlite3_close_v2(_db);
    _db = nullptr;
}

void SqliteConnection::fail(int rc) const {
    Q_UNUSED(rc);
    throw SqliteException(sqlite3_extended_errcode(_db), QString::fromUtf8(sqlite3_errmsg(_db)));
}

void SqliteConnection::setBusyTimeout(int milliseconds) {
    const int rc = sqlite3_busy_timeout(_db, milliseconds);
    if (rc != SQLITE_OK)
        fail(rc);
}

void SqliteConnection::exec(const char* sql) {
    if (!_db)
        throw SqliteException(SQLITE_MISUSE, QStringLiteral("database is not open"));
    const int rc = sqlite3_exec(_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

SqliteStatement SqliteConnection::prepare(const char* sql) {
    if (!_db)
        throw SqliteException(SQLITE_MISUSE, QStringLiteral("database is not open"));
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    return SqliteStatement(_db, statement);
}

SqliteStatement SqliteConnection::prepare(const QString& sql) {
    return prepare(sql.toUtf8().constData());
}

qint64 SqliteConnection::userVersion() {
    SqliteStatement statement = prepare("PRAGMA user_version");
    return statement.step() ? statement.integer(0) : 0;
}

void SqliteConnection::setUserVersion(qint64 version) {
    // PRAGMA takes no bound parameters; the value is a number we format ourselves.
    exec(QByteArray("PRAGMA user_version = " + QByteArray::number(version)).constData());
}

bool SqliteConnection::inTransaction() const {
    return _db && sqlite3_get_autocommit(_db) == 0;
}

qint64 SqliteConnection::changes() const {
    return sqlite3_changes64(_db);
}
