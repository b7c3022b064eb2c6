#pragma once

#include "dao/customer_receivable_dao.h"
#include "utils/json_value.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// A receivables data port whose replies the test hands out one by one, in any order, so
// that overlapping loads can be answered late or out of turn. A call answers at once when
// `answer` gives a reply for it.
class ScriptedCustomerReceivableDao : public CustomerReceivableDao {
public:
    struct Call {
        QString method;
        JsonObject parameters;
        QString id;
    };

    mutable std::vector<Call> calls;
    std::function<std::optional<JsonValue>(const Call&)> answer;

    void reply(size_t index, JsonValue value) {
        _pending.at(index)->addResult(std::move(value));
        _pending.at(index)->finish();
    }
    void fail(size_t index, const QString& message) {
        _pending.at(index)->setException(std::make_exception_ptr(std::runtime_error(message.toStdString())));
        _pending.at(index)->finish();
    }
    size_t pendingCount() const { return _pending.size(); }

    QCoro::Task<std::vector<CustomerReceivableBillVo>> loadReceivables(JsonObject parameters) const override {
        co_return listOf<CustomerReceivableBillVo>(
            co_await called(QStringLiteral("loadReceivables"), parameters));
    }
    QCoro::Task<std::vector<CustomerReceiptVo>> loadReceipts(JsonObject parameters) const override {
        co_return listOf<CustomerReceiptVo>(co_await called(QStringLiteral("loadReceipts"), parameters));
    }
    QCoro::Task<std::vector<CustomerAdvanceVo>> loadAdvances(JsonObject parameters) const override {
        co_return listOf<CustomerAdvanceVo>(co_await called(QStringLiteral("loadAdvances"), parameters));
    }
    QCoro::Task<std::vector<CustomerReceivableSummaryVo>> loadSummary(JsonObject parameters) const override {
        co_return listOf<CustomerReceivableSummaryVo>(
            co_await called(QStringLiteral("loadSummary"), parameters));
    }
    QCoro::Task<std::vector<CustomerReceivableSourceLineVo>> loadSourceLines(
        JsonObject parameters) const override {
        co_return listOf<CustomerReceivableSourceLineVo>(
            co_await called(QStringLiteral("loadSourceLines"), parameters));
    }
    QCoro::Task<std::vector<CustomerReceiptVo>> loadAdvanceReceiptUsages(QString advanceId) const override {
        co_return listOf<CustomerReceiptVo>(
            co_await called(QStringLiteral("loadAdvanceReceiptUsages"), {}, advanceId));
    }
    QCoro::Task<std::optional<CustomerReceivableBillVo>> loadReceivable(QString id) const override {
        co_return oneOf<CustomerReceivableBillVo>(co_await called(QStringLiteral("loadReceivable"), {}, id));
    }
    QCoro::Task<std::optional<CustomerReceiptVo>> loadReceipt(QString id) const override {
        co_return oneOf<CustomerReceiptVo>(co_await called(QStringLiteral("loadReceipt"), {}, id));
    }
    QCoro::Task<std::optional<CustomerAdvanceVo>> loadAdvance(QString id) const override {
        co_return oneOf<CustomerAdvanceVo>(co_await called(QStringLiteral("loadAdvance"), {}, id));
    }
    QCoro::Task<CommonMessage> saveReceivable(JsonValue bill) const override {
        co_return messageOf(co_await called(QStringLiteral("saveReceivable"), bill.toObject()));
    }
    QCoro::Task<CommonMessage> saveReceipt(JsonValue receipt) const override {
        co_return messageOf(co_await called(QStringLiteral("saveReceipt"), receipt.toObject()));
    }
    QCoro::Task<CommonMessage> saveAdvance(JsonValue advance) const override {
        co_return messageOf(co_await called(QStringLiteral("saveAdvance"), advance.toObject()));
    }
    QCoro::Task<CommonMessage> cancelReceivable(QString id) const override {
        co_return messageOf(co_await called(QStringLiteral("cancelReceivable"), {}, id));
    }
    QCoro::Task<CommonMessage> cancelReceipt(QString id) const override {
        co_return messageOf(co_await called(QStringLiteral("cancelReceipt"), {}, id));
    }
    QCoro::Task<CommonMessage> cancelAdvance(QString id) const override {
        co_return messageOf(co_await called(QStringLiteral("cancelAdvance"), {}, id));
    }
    QCoro::Task<CommonMessage> syncReceivableAllocationSnapshot(QString id) const override {
        co_return messageOf(co_await called(QStringLiteral("syncReceivableAllocationSnapshot"), {}, id));
    }

private:
    QFuture<JsonValue> called(QString method, JsonObject parameters, QString id = {}) const {
        calls.push_back({std::move(method), std::move(parameters), std::move(id)});
        auto promise = std::make_shared<QPromise<JsonValue>>();
        promise->start();
        if (answer) {
            if (std::optional<JsonValue> value = answer(calls.back())) {
                promise->addResult(std::move(*value));
                promise->finish();
                return promise->future();
            }
        }
        _pending.push_back(promise);
        return promise->future();
    }

    template <class T>
    static std::vector<T> listOf(const JsonValue& value) {
        std::vector<T> list;
        for (const JsonValue& item : value.toArray())
            list.push_back(T::fromJson(item));
        return list;
    }
    template <class T>
    static std::optional<T> oneOf(const JsonValue& value) {
        if (value.isNull())
            return std::nullopt;
        return T::fromJson(value);
    }
    static CommonMessage messageOf(const JsonValue& value) { return CommonMessage::fromJson(value); }

    mutable std::vector<std::shared_ptr<QPromise<JsonValue>>> _pending;
};
