#pragma once

#include <QtGlobal>

// The record count of a benchmark: `full`, unless TARNO_BENCH_RECORDS gives a smaller one.
// `./dev test` runs every benchmark once at a small size, so a broken one fails the build.
inline int benchRecords(int full) {
    bool ok = false;
    const int smoke = qEnvironmentVariableIntValue("TARNO_BENCH_RECORDS", &ok);
    return ok && smoke > 0 ? smoke : full;
}
