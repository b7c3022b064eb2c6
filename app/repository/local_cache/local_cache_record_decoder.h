#pragma once

#include "repository/local_cache/local_cache_database.h"

// The app's record reader by namespace, as the local cache decodes merged payloads.
LocalCacheDatabase::RecordDecoder defaultLocalCacheRecordDecoder();
