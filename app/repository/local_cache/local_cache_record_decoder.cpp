#include "repository/local_cache/local_cache_record_decoder.h"

#include "model/sys/basic_local_vo.h"

LocalCacheDatabase::RecordDecoder defaultLocalCacheRecordDecoder() {
    // The reader table is filled before the first database opens and only read here.
    return [](const QString& namespace_, const JsonObject& payload) -> LocalCacheRecord {
        return BasicLocalVo::fromJsonByNamespace(namespace_, JsonValue(payload));
    };
}
