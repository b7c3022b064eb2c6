#pragma once

#include "model/sys/basic_local_vo.h"
#include "model/sys/common_message.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <concepts>
#include <optional>

// Load, list, post and save helpers over the app's one client. None of them catches the
// client's failures: a transport failure or a status outside 200..299 propagates after
// the logging step has shown its notice. Replies 297, 298 and 299 are read like any
// other reply (their envelope normally says success false); helpers that need status 200
// give nothing for them.
class CommonDao {
public:
    // GET; the body (an object) when the status is 200, else nothing.
    static QCoro::Task<std::optional<JsonObject>> load(QString path);
    // GET; the body read as the envelope. With silentError no notice is shown.
    static QCoro::Task<CommonMessage> loadByUrl(QString path, bool silentError = false);
    // POST with `parame` as the JSON body (none when null); the reply's list when the
    // status is 200, else nothing.
    static QCoro::Task<std::optional<JsonArray>> loadList(QString path, JsonValue parame = {});
    // POST without body, `parame` added to the query; as loadList.
    static QCoro::Task<std::optional<JsonArray>> loadListByUrl(QString path, JsonObject parame = {});
    // POST without body, `parame` added to the query; the body read as the envelope.
    static QCoro::Task<CommonMessage> postByUrl(QString path, JsonObject parame = {});
    // POST with the map as the JSON body; the body read as the envelope.
    static QCoro::Task<CommonMessage> postByJson(QString path, JsonObject map);
    // POST with the value as the JSON body; the body read as the envelope.
    static QCoro::Task<CommonMessage> doSave(QString path, JsonValue data);
    template <class Record>
    requires requires(const Record& r) {
        { r.toJson() } -> std::convertible_to<JsonValue>;
    }
    static QCoro::Task<CommonMessage> doSave(QString path, const Record& record) {
        return doSave(std::move(path), JsonValue(record.toJson()));
    }

    // doSave of the record; when the envelope says success and holds a result, that result
    // read as the stored master-data record of the namespace, else nothing.
    static QCoro::Task<BasicLocalVoPtr> insertBasicVo(QString path, QString ns, const BasicLocalVo& record);

    // The list inside a reply body: the body itself when it is a list; for an object whose
    // "success" is false a StateError with its "message" (or "接口返回失败"); else the first
    // list under "result", "data", "dataList", "rows", "list", looking into objects found
    // there the same way.
    static std::optional<JsonArray> listResponseData(const JsonValue& body);
    // The path with the map's entries as an encoded query (after "?", or "&" when the path
    // already has a query); a list value repeats its key; null travels as "null".
    static QString encodedUrl(const QString& path, const JsonObject& parame);
};
