#include "ai_harness/adapters/storage/work_file_service.h"

#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "utils/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <exception>
#include <memory>
#include <utility>

namespace {

constexpr QFileDevice::Permissions kWorkFileServiceOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString workFileServiceRetiredMessage() {
    return QStringLiteral("File service retired");
}

bool workFileServiceIsLink(const QString& path) {
    const QFileInfo info(path);
    return info.isSymLink() || info.isJunction();
}

bool workFileServiceValidKey(const QString& key) {
    if (key.size() != 32)
        return false;
    for (const QChar ch : key) {
        if (!((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f')))
            return false;
    }
    return true;
}

// "X" and a file number without a leading zero.
bool workFileServiceValidReference(const QString& reference) {
    if (reference.size() < 2 || reference.at(0) != u'X' || reference.at(1) == u'0')
        return false;
    for (qsizetype i = 1; i < reference.size(); ++i) {
        if (reference.at(i) < u'0' || reference.at(i) > u'9')
            return false;
    }
    return true;
}

QString workFileServiceDigest(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void workFileServiceWrite(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, kWorkFileServiceOwnerOnly))
        throw StateError(QStringLiteral("Could not open the generated file for writing"));
    file.setPermissions(kWorkFileServiceOwnerOnly);
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError)
        throw StateError(QStringLiteral("Could not write the generated file"));
}

}  // namespace

WorkFileService::WorkFileService(QString privateRoot, SqliteWorkRepository& repository,
                                 WorkbookSheetCount sheetCount, QObject* parent)
    : QObject(parent)
    , _privateRoot(std::move(privateRoot))
    , _repository(repository)
    , _sheetCount(std::move(sheetCount))
    , _retiredFlag(std::make_shared<bool>(false)) {}

WorkFileService::~WorkFileService() = default;

void WorkFileService::requireActive() const {
    if (_retired)
        throw StateError(workFileServiceRetiredMessage());
}

QCoro::Task<WorkFileMetadata> WorkFileService::prepareForCall(QByteArray bytes, TurnCancellationToken& token,
                                                              CapabilityExecutionContext& context,
                                                              QString displayName, WorkFileFormat format) {
    const CapabilityToolCall& call = context.call();
    const WorkFileOwner owner{call.workId, call.turnId, call.callId, 0};
    CurrentCheck check = [&token, &context]() -> QCoro::Task<> {
        if (token.isCancelled())
            throw CapabilityFailure(QStringLiteral("cancelled"));
        co_await context.ensureCurrent();
        if (token.isCancelled())
            throw CapabilityFailure(QStringLiteral("cancelled"));
    };
    co_return co_await prepare(std::move(bytes), std::move(displayName), std::move(check), format, owner);
}

QCoro::Task<WorkFileMetadata> WorkFileService::prepare(QByteArray bytes, QString displayName,
                                                       CurrentCheck ensureCurrent, WorkFileFormat format,
                                                       WorkFileOwner owner) {
    requireActive();
    validateWorkFileName(displayName, format);
    if (bytes.size() > maxFileBytes)
        throw FormatException(QStringLiteral("Generated file too large"));
    validateWorkFileBytes(bytes, format, _sheetCount);
    co_await ensureCurrent();
    const QString digest = workFileServiceDigest(bytes);
    const qint64 byteCount = bytes.size();

    // The guard outlives this call in the store: it reads the retired flag, never the service.
    SqliteWorkRepository::FileGuard guard = [retired = _retiredFlag, ensureCurrent]() -> QCoro::Task<> {
        if (*retired)
            throw StateError(workFileServiceRetiredMessage());
        co_await ensureCurrent();
        if (*retired)
            throw StateError(workFileServiceRetiredMessage());
    };
    const WorkFileMetadata reserved =
        co_await _repository.reserveFile(owner, format, displayName, byteCount, digest, std::move(guard));
    if (reserved.state == WorkFileState::published || reserved.state == WorkFileState::bytesReady) {
        // Prepared before for this owner: nothing is written again.
        if (!read(reserved))
            throw StateError(QStringLiteral("Original file unavailable"));
        co_await ensureCurrent();
        requireActive();
        co_return reserved;
    }
    co_return co_await writeReserved(std::move(bytes), std::move(ensureCurrent), reserved);
}

QCoro::Task<WorkFileMetadata> WorkFileService::writeReserved(QByteArray bytes, CurrentCheck ensureCurrent,
                                                             WorkFileMetadata reserved) {
    _inFlight.insert(reserved.storageKey);
    std::optional<WorkFileMetadata> result;
    std::exception_ptr failure;
    try {
        const Location at = location(reserved);
        workFileServiceWrite(at.stagingPath, bytes);
        if (QFileInfo::exists(at.finalPath))
            throw StateError(QStringLiteral("Immutable storage key exists"));
        if (!QFile::rename(at.stagingPath, at.finalPath))
            throw StateError(QStringLiteral("Could not move the generated file into place"));
        if (!read(reserved))
            throw StateError(QStringLiteral("Written file integrity failed"));
        co_await ensureCurrent();
        requireActive();
        co_await _repository.readyFile(reserved);
        result = co_await _repository.findFile(reserved.owner);
        if (!result)
            throw StateError(QStringLiteral("File reservation revoked"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            co_await _repository.abandonFile(reserved);
        } catch (...) {
            // The row stays where it was; the recovery below still removes what was written once
            // the call no longer runs, and the first failure is the one to report.
        }
    }
    _inFlight.remove(reserved.storageKey);
    co_await recover();
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

WorkFileService::Location WorkFileService::location(const WorkFileMetadata& file) {
    if (!workFileServiceValidKey(file.storageKey))
        throw StateError(QStringLiteral("Invalid storage key"));
    if (workFileServiceIsLink(_privateRoot))
        throw StateError(QStringLiteral("Private root has a symlink"));
    if (!QDir().mkpath(_privateRoot))
        throw StateError(QStringLiteral("Could not create the generated files folder"));
    // The documents of every user and tenant of the account live here.
    QFile::setPermissions(_privateRoot,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString resolved = QFileInfo(_privateRoot).canonicalFilePath();
    if (resolved.isEmpty())
        throw StateError(QStringLiteral("Could not create the generated files folder"));
    if (_resolvedRoot && *_resolvedRoot != resolved)
        throw StateError(QStringLiteral("Private root changed"));
    _resolvedRoot = resolved;
    Location at;
    at.finalPath = QDir(resolved).filePath(file.storageKey + u'.' + workFileFormats().name(file.format));
    at.stagingPath = at.finalPath + QStringLiteral(".staging");
    if (workFileServiceIsLink(at.finalPath) || workFileServiceIsLink(at.stagingPath))
        throw StateError(QStringLiteral("Invalid file storage boundary"));
    return at;
}

std::optional<QByteArray> WorkFileService::read(const WorkFileMetadata& file) {
    try {
        if (file.byteCount <= 0 || file.byteCount > maxFileBytes)
            return std::nullopt;
        const Location at = location(file);
        QFile stored(at.finalPath);
        if (!stored.open(QIODevice::ReadOnly) || stored.size() != file.byteCount)
            return std::nullopt;
        QByteArray bytes = stored.read(file.byteCount);
        if (bytes.size() != file.byteCount || workFileServiceDigest(bytes) != file.sha256)
            return std::nullopt;
        validateWorkFileBytes(bytes, file.format, _sheetCount);
        return bytes;
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<OpenedWorkFile>> WorkFileService::open(QString reference, QString workId) {
    if (_retired || !workFileServiceValidReference(reference))
        co_return std::nullopt;
    try {
        const std::optional<WorkFileMetadata> published =
            co_await _repository.publishedFile(workId, reference);
        if (!published)
            co_return std::nullopt;
        std::optional<QByteArray> bytes = read(*published);
        // Revoked while it was read: a deleted work's file is never shown.
        const std::optional<WorkFileMetadata> still = co_await _repository.publishedFile(workId, reference);
        if (_retired || !still || !bytes)
            co_return std::nullopt;
        co_return OpenedWorkFile{*still, std::move(*bytes)};
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<> WorkFileService::recover() {
    const QList<WorkFileMetadata> rows = co_await _repository.recoverWorkFiles();
    for (const WorkFileMetadata& row : rows) {
        if (_inFlight.contains(row.storageKey))
            continue;
        try {
            const Location at = location(row);
            for (const QString& path : {at.finalPath, at.stagingPath}) {
                if (workFileServiceIsLink(path))
                    throw StateError(QStringLiteral("Refusing symlink cleanup"));
                if (QFileInfo::exists(path) && !QFile::remove(path))
                    throw StateError(QStringLiteral("Could not delete a generated file"));
            }
            co_await _repository.cleanedFile(row);
        } catch (...) {
            // Left for the next pass.
        }
    }
}

void WorkFileService::revoke(const QString& workId) {
    if (!_channelClosed)
        Q_EMIT revoked(workId);
}

void WorkFileService::close() {
    _retired = true;
    *_retiredFlag = true;
    if (_channelClosed)
        return;
    Q_EMIT revoked(QString());
    _channelClosed = true;
}
