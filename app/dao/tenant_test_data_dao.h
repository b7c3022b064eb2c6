#pragma once

#include "model/sys/tenant_test_data_options_vo.h"

#include <QCoroTask>
#include <optional>

class HttpClient;

// Reads, before anything runs, which enterprise the test-data tools would act on and
// what the server allows there.
class TenantTestDataDao {
public:
    explicit TenantTestDataDao(HttpClient& client) : _client(client) {}

    // None when the server names no target. Refusals are RebuildHttpFailure (state
    // failed), contract mismatches FormatException; transport failures pass unchanged.
    QCoro::Task<std::optional<TenantTestDataOptionsVo>> options(qint64 tenantId);

private:
    HttpClient& _client;
};
