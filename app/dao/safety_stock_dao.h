#pragma once

#include "mes_transport/mes_response_classifier.h"
#include "model/qum/safety_stock_vo.h"

#include <QCoroTask>
#include <optional>

class AppDio;

// A node's safety-stock state, its history of rounds, and writes that are never sent
// twice: every write carries a request key (the caller's "requestKey", new per attempt),
// the server says whether it wrote, and an open outcome is settled by confirm() with the
// same key. Only SafetyStockRejected means that nothing was written. Holds no state.
class SafetyStockDao {
public:
    explicit SafetyStockDao(AppDio& dio,
                            MesResponseClassifier classifier = MesResponseClassifier::withoutAction())
        : _dio(dio), _classifier(std::move(classifier)) {}

    QCoro::Task<SafetyStockVo> load(QString nodeId) const;
    // The node's rounds, newest first, 20 per page from the offset `begin`; the checked
    // reply body ("dataList", else "rows").
    QCoro::Task<JsonValue> history(QString nodeId, qint64 begin) const;
    // Posts to ".../end.do" when `end`, else ".../save_products.do" when `batch`, else ".../save.do".
    // Fails with SafetyStockRejected (nothing written), a StateError (the reply does not
    // prove the write) or the client's own failure (outcome unknown).
    QCoro::Task<SafetyStockResultVo> save(JsonObject body, bool batch = false, bool end = false) const;
    // The committed result of an earlier write with that key, or nothing yet.
    QCoro::Task<std::optional<SafetyStockResultVo>> confirm(QString requestKey) const;

    // The body when present and its "success" is not false, else SafetyStockRejected with
    // its "message" or "接口未返回有效结果".
    static JsonValue checked(const JsonValue& body);
    static QString savePath(bool batch, bool end);

private:
    SafetyStockResultVo readSaveReply(const JsonValue& body, int status,
                                      const std::optional<QString>& outcome, const QString& requestKey) const;

    AppDio& _dio;
    MesResponseClassifier _classifier;
};
