#include "repository/local_cache/local_cache_record_decoder.h"

#include "utils/errors.h"

LocalCacheDatabase::RecordDecoder defaultLocalCacheRecordDecoder() {
    // TODO(records): BasicLocalVo::fromJsonByNamespace once the master-data records are in.
    return [](const QString& namespace_, const JsonObject&) -> LocalCacheRecord {
        throw UnsupportedError(QStringLiteral("Unsupported namespace: ") + namespace_);
    };
}
