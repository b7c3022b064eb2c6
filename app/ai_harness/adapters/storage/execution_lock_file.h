#pragma once

#include <QHash>
#include <QString>
#include <memory>

// An exclusive, non-blocking whole-file lock held through one open handle: flock on POSIX,
// LockFileEx on Windows. Unlike POSIX record locks it is not dropped when some other handle of
// the same file in this process closes, and a second opening (in this process or another) is
// refused while it is held. The file is never written, truncated or deleted.
class ExecutionLockFile {
public:
    // The locked file, or nullptr when another holder has it. StateError for any other failure.
    static std::unique_ptr<ExecutionLockFile> tryLock(const QString& path);
    ~ExecutionLockFile();
    ExecutionLockFile(const ExecutionLockFile&) = delete;
    ExecutionLockFile& operator=(const ExecutionLockFile&) = delete;

private:
    explicit ExecutionLockFile(qintptr handle) : _handle(handle) {}
    qintptr _handle;
};

// The execution locks this process holds, by lock-file path: every store of one database and
// partition in the process shares one lock, released when the last of them lets go. Lives in
// the app's scope.
class ExecutionLockTable {
public:
    // Joins the path's lock, taking it first when nobody in the process holds it. False when
    // another process holds it.
    bool acquire(const QString& path);
    void release(const QString& path);
    int holders(const QString& path) const;

private:
    struct Entry {
        std::unique_ptr<ExecutionLockFile> file;
        int holders = 0;
    };
    QHash<QString, std::shared_ptr<Entry>> _entries;
};
