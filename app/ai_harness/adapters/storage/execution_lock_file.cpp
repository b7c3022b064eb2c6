#include "ai_harness/adapters/storage/execution_lock_file.h"

#include "utils/errors.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#endif

std::unique_ptr<ExecutionLockFile> ExecutionLockFile::tryLock(const QString& path) {
#ifdef Q_OS_WIN
    HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw StateError(QStringLiteral("Execution lock cannot be opened: error %1").arg(GetLastError()));
    OVERLAPPED whole{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &whole)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED)
            return nullptr;
        throw StateError(QStringLiteral("Execution lock cannot be taken: error %1").arg(error));
    }
    return std::unique_ptr<ExecutionLockFile>(new ExecutionLockFile(reinterpret_cast<qintptr>(handle)));
#else
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw StateError(QStringLiteral("Execution lock cannot be opened: ") +
                         QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK || error == EAGAIN || error == EACCES)
            return nullptr;
        throw StateError(QStringLiteral("Execution lock cannot be taken: ") +
                         QString::fromLocal8Bit(std::strerror(error)));
    }
    return std::unique_ptr<ExecutionLockFile>(new ExecutionLockFile(fd));
#endif
}

ExecutionLockFile::~ExecutionLockFile() {
#ifdef Q_OS_WIN
    CloseHandle(reinterpret_cast<HANDLE>(_handle));
#else
    ::close(static_cast<int>(_handle));
#endif
}

bool ExecutionLockTable::acquire(const QString& path) {
    std::shared_ptr<Entry>& entry = _entries[path];
    if (!entry) {
        std::unique_ptr<ExecutionLockFile> file;
        try {
            file = ExecutionLockFile::tryLock(path);
        } catch (...) {
            _entries.remove(path);
            throw;
        }
        if (!file) {
            _entries.remove(path);
            return false;
        }
        entry = std::make_shared<Entry>();
        entry->file = std::move(file);
    }
    ++entry->holders;
    return true;
}

void ExecutionLockTable::release(const QString& path) {
    const auto found = _entries.find(path);
    if (found == _entries.end())
        return;
    if (--(*found)->holders <= 0)
        _entries.erase(found);  // closing the handle releases the lock
}

int ExecutionLockTable::holders(const QString& path) const {
    const auto found = _entries.constFind(path);
    return found == _entries.constEnd() ? 0 : (*found)->holders;
}
