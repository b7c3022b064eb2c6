#include "utils/sqlite/sqlite_files.h"

#include "utils/sqlite/sqlite_connection.h"

#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>

QStringList sqliteFileSet(const QString& path) {
    return {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
            path + QStringLiteral("-journal")};
}

QStringList quarantineSqliteFiles(const QString& path, qint64 timestampMs) {
    const QString suffix = QStringLiteral(".corrupt.") + QString::number(timestampMs);
    QStringList moved;
    for (const QString& file : sqliteFileSet(path)) {
        if (!QFileInfo::exists(file))
            continue;
        const QString target = file + suffix;
        if (!QFile::rename(file, target)) {
            throw SqliteException(SQLITE_IOERR,
                                  QStringLiteral("Could not move the damaged database file aside: ") + file);
        }
        moved.append(target);
    }
    return moved;
}

bool sqliteQuickCheckPasses(SqliteConnection& connection) {
    SqliteStatement check = connection.prepare("PRAGMA quick_check(1)");
    int rows = 0;
    bool ok = false;
    while (check.step()) {
        ++rows;
        ok = check.columnCount() == 1 && check.text(0) == u"ok";
    }
    return rows == 1 && ok;
}
