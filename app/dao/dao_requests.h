#pragma once

#include "model/sys/common_message.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <optional>

class AppDio;

// The request helpers of the data-access objects, over the client they were given.
// They read replies as CommonDao does; doSave is the one place where a reply the client
// refused for its status (300 or more) becomes the failed envelope the screens show.
class DaoRequests {
public:
    explicit DaoRequests(AppDio& dio) : _dio(dio) {}

    AppDio& dio() const { return _dio; }

    // GET; the body (an object) when the status is 200, else nothing.
    QCoro::Task<std::optional<JsonObject>> load(QString path) const;
    // POST with the value as JSON body (none when null); the reply's list when the status
    // is 200, else nothing; a reply saying success false fails with a StateError.
    QCoro::Task<std::optional<JsonArray>> loadList(QString path, JsonValue parame = {}) const;
    // The same, without body and with the map as encoded query.
    QCoro::Task<std::optional<JsonArray>> loadListByUrl(QString path, JsonObject parame = {}) const;
    // POST without body, the map as encoded query; the body read as the envelope.
    QCoro::Task<CommonMessage> postByUrl(QString path, JsonObject parame = {}) const;
    // POST of the JSON body; the body read as the envelope. A status of 300 or more gives
    // failedReply(); a failure without reply (transport, time-out) is passed on.
    QCoro::Task<CommonMessage> doSave(QString path, JsonValue data) const;

    // success false, "网络或系统错误".
    static CommonMessage failedReply();
    // True for the client's failure over a reply of status 300 or more.
    static bool isRefusedReply(std::exception_ptr error);

private:
    AppDio& _dio;
};
