#include "demo_customer_receivable_routes.h"

#include "fake_mes_server.h"
#include "utils/decimal.h"
#include "utils/json_reader.h"
#include "utils/json_value.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

struct DemoCustomerReceivableState {
    QMutex mutex;
    QList<JsonObject> bills;
    QList<JsonObject> receipts;
    QList<JsonObject> advances;
    QList<JsonObject> lines;  // shipment and return lines; billed ones carry receivableId
    qint64 next = 1000;
};

using DemoCustomerReceivableStatePtr = std::shared_ptr<DemoCustomerReceivableState>;

// Customers of the demo tenant; the fourth may not see prices.
const QStringList& demoCustomerReceivableCustomers() {
    static const QStringList customers{QStringLiteral("T1xCu01"), QStringLiteral("T1xCu02"),
                                       QStringLiteral("T1xCu03"), QStringLiteral("T1xCu04"),
                                       QStringLiteral("T1xCu05"), QStringLiteral("T1xCu06")};
    return customers;
}

bool demoCustomerReceivablePriced(const QString& customerId) {
    return customerId != QStringLiteral("T1xCu04");
}

QString demoCustomerReceivableText(const JsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

Decimal demoCustomerReceivableAmount(const JsonObject& record, QStringView key) {
    const JsonValue& value = record.value(key);
    if (value.isString() && !value.toString().isEmpty())
        return Decimal::parse(value.toString());
    return Decimal();
}

void demoCustomerReceivablePut(JsonObject& record, const QString& key, const Decimal& amount) {
    record.insert(key, amount.toString());
}

// The request's parameters: the JSON body merged over the query.
JsonObject demoCustomerReceivableParameters(const RecordedRequest& request) {
    JsonObject out;
    for (const auto& [key, value] : request.query)
        out.insert(key, value);
    if (!request.body.isEmpty()) {
        const JsonValue body = JsonReader::parse(request.body);
        if (const JsonObject* map = body.asObject()) {
            for (const auto& [key, value] : *map)
                out.insert(key, value);
        }
    }
    return out;
}

QString demoCustomerReceivableParam(const JsonObject& parameters, const QString& key) {
    const JsonValue& value = parameters.value(key);
    if (value.isString())
        return value.toString();
    if (value.isNumber())
        return QString::number(value.toNumber().toInt());
    return {};
}

int demoCustomerReceivableInt(const JsonObject& parameters, const QString& key, int fallback) {
    const QString text = demoCustomerReceivableParam(parameters, key);
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : fallback;
}

// A page of the list (begin/pageSize when given) as the paged reply.
FakeReply demoCustomerReceivablePage(const QList<JsonObject>& records, const JsonObject& parameters) {
    const int begin = std::max(0, demoCustomerReceivableInt(parameters, QStringLiteral("begin"), 0));
    const int size = demoCustomerReceivableInt(parameters, QStringLiteral("pageSize"), int(records.size()));
    JsonArray page;
    for (int i = begin; i < records.size() && i < begin + size; ++i)
        page.append(JsonValue(records[i]));
    return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("success"), true},
                                                {QStringLiteral("dataList"), JsonValue(std::move(page))},
                                                {QStringLiteral("total"), qint64(records.size())}}));
}

// A record as the user sees it: without amounts when prices are closed to them.
JsonObject demoCustomerReceivableShown(JsonObject record, const QStringList& amountKeys) {
    const bool priced = demoCustomerReceivablePriced(demoCustomerReceivableText(record.value(u"customerId")));
    record.insert(QStringLiteral("hasPricePermission"), priced);
    if (!priced) {
        for (const QString& key : amountKeys)
            record.remove(key);
    }
    return record;
}

const QStringList& demoCustomerReceivableBillAmounts() {
    static const QStringList keys{
        QStringLiteral("sendAmount"),          QStringLiteral("returnAmount"),
        QStringLiteral("flowAmount"),          QStringLiteral("billDiscountAmount"),
        QStringLiteral("receivableAmount"),    QStringLiteral("receivedAmount"),
        QStringLiteral("advanceOffsetAmount"), QStringLiteral("receiptDiscountAmount"),
        QStringLiteral("unpaidAmount")};
    return keys;
}

const QStringList& demoCustomerReceivableOtherAmounts() {
    static const QStringList keys{QStringLiteral("receivedAmount"), QStringLiteral("advanceOffsetAmount"),
                                  QStringLiteral("discountAmount"), QStringLiteral("processedAmount"),
                                  QStringLiteral("advanceAmount"),  QStringLiteral("offsetAmount"),
                                  QStringLiteral("balanceAmount"),  QStringLiteral("invoiceAmount"),
                                  QStringLiteral("amount"),         QStringLiteral("singlePrice"),
                                  QStringLiteral("sourceAmount")};
    return keys;
}

JsonObject demoCustomerReceivableBill(const QString& id, const QString& customerId, const QString& sts,
                                      const QString& date, const char* send, const char* back,
                                      const char* received, const char* advance = "0") {
    JsonObject bill{
        {QStringLiteral("id"), id},
        {QStringLiteral("code"), QString(QStringLiteral("YS") + QString(date.left(10)).remove(u'-') +
                                         QStringLiteral("0900") + id.right(2))},
        {QStringLiteral("customerId"), customerId},
        {QStringLiteral("sts"), sts},
        {QStringLiteral("receivableDate"), date},
        {QStringLiteral("currency"), QStringLiteral("CNY")}};
    const Decimal flow =
        Decimal::parse(QString::fromLatin1(send)) - Decimal::parse(QString::fromLatin1(back));
    const Decimal paid =
        Decimal::parse(QString::fromLatin1(received)) + Decimal::parse(QString::fromLatin1(advance));
    demoCustomerReceivablePut(bill, QStringLiteral("sendAmount"), Decimal::parse(QString::fromLatin1(send)));
    demoCustomerReceivablePut(bill, QStringLiteral("returnAmount"),
                              Decimal::parse(QString::fromLatin1(back)));
    demoCustomerReceivablePut(bill, QStringLiteral("flowAmount"), flow);
    demoCustomerReceivablePut(bill, QStringLiteral("billDiscountAmount"), Decimal());
    demoCustomerReceivablePut(bill, QStringLiteral("receivableAmount"), flow);
    demoCustomerReceivablePut(bill, QStringLiteral("receivedAmount"),
                              Decimal::parse(QString::fromLatin1(received)));
    demoCustomerReceivablePut(bill, QStringLiteral("advanceOffsetAmount"),
                              Decimal::parse(QString::fromLatin1(advance)));
    demoCustomerReceivablePut(bill, QStringLiteral("receiptDiscountAmount"), Decimal());
    demoCustomerReceivablePut(bill, QStringLiteral("unpaidAmount"), sts == u"R" ? Decimal() : flow - paid);
    return bill;
}

JsonObject demoCustomerReceivableLine(const QString& id, const QString& customerId, const QString& type,
                                      const QString& date, const char* amount, const char* price,
                                      const QString& receivableId = {}) {
    const Decimal quantity = Decimal::parse(QString::fromLatin1(amount));
    const Decimal single = Decimal::parse(QString::fromLatin1(price));
    JsonObject line{{QStringLiteral("id"), id},
                    {QStringLiteral("allocationId"), QString(QStringLiteral("AL") + id)},
                    {QStringLiteral("customerId"), customerId},
                    {QStringLiteral("allocType"), type},
                    {QStringLiteral("filledDate"), date},
                    {QStringLiteral("amount"), quantity.toString()},
                    {QStringLiteral("singlePrice"), single.toString()},
                    {QStringLiteral("sourceAmount"), (quantity * single).toString()},
                    {QStringLiteral("settlementEligible"), true},
                    {QStringLiteral("pricingPending"), false},
                    {QStringLiteral("activeFlag"), QStringLiteral("Y")}};
    if (!receivableId.isEmpty())
        line.insert(QStringLiteral("receivableId"), receivableId);
    return line;
}

void demoCustomerReceivableSeed(DemoCustomerReceivableState& state) {
    const QString year = QString::number(QDate::currentDate().year());
    const auto day = [&year](const char* monthDay) -> QString {
        return year + QLatin1Char('-') + QLatin1String(monthDay);
    };
    const auto digits = [&day](const char* monthDay) { return day(monthDay).remove(u'-'); };
    // 01: part-paid, one open, one settled, one cancelled bill.
    state.bills << demoCustomerReceivableBill(QStringLiteral("RB01"), QStringLiteral("T1xCu01"),
                                              QStringLiteral("P"), day("01-15"), "1000", "0", "400")
                << demoCustomerReceivableBill(QStringLiteral("RB02"), QStringLiteral("T1xCu01"),
                                              QStringLiteral("N"), day("02-10"), "900", "100", "0")
                << demoCustomerReceivableBill(QStringLiteral("RB03"), QStringLiteral("T1xCu01"),
                                              QStringLiteral("Y"), day("01-05"), "500", "0", "500")
                << demoCustomerReceivableBill(QStringLiteral("RB04"), QStringLiteral("T1xCu01"),
                                              QStringLiteral("R"), day("01-08"), "300", "0", "0");
    // 02: an advance and one open bill.
    state.bills << demoCustomerReceivableBill(QStringLiteral("RB05"), QStringLiteral("T1xCu02"),
                                              QStringLiteral("N"), day("02-20"), "1500", "0", "0");
    state.advances << JsonObject{
        {QStringLiteral("id"), QStringLiteral("AD01")},
        {QStringLiteral("code"), QString(QStringLiteral("YSK") + digits("01-03") + QStringLiteral("100000"))},
        {QStringLiteral("customerId"), QStringLiteral("T1xCu02")},
        {QStringLiteral("advanceDate"), day("01-03")},
        {QStringLiteral("receiptWay"), QStringLiteral("bank")},
        {QStringLiteral("sts"), QStringLiteral("Y")},
        {QStringLiteral("advanceAmount"), QStringLiteral("3000")},
        {QStringLiteral("offsetAmount"), QStringLiteral("0")},
        {QStringLiteral("balanceAmount"), QStringLiteral("3000")}};
    // 03: shipments and returns not yet on a bill (one still waits for its price).
    state.lines << demoCustomerReceivableLine(QStringLiteral("L01"), QStringLiteral("T1xCu03"),
                                              QStringLiteral("CO"), day("02-01"), "10", "12.5")
                << demoCustomerReceivableLine(QStringLiteral("L02"), QStringLiteral("T1xCu03"),
                                              QStringLiteral("CO"), day("02-03"), "4", "80")
                << demoCustomerReceivableLine(QStringLiteral("L03"), QStringLiteral("T1xCu03"),
                                              QStringLiteral("ROT"), day("02-05"), "1", "80");
    JsonObject pending = demoCustomerReceivableLine(QStringLiteral("L04"), QStringLiteral("T1xCu03"),
                                                    QStringLiteral("CO"), day("02-06"), "2", "0");
    pending.remove(QStringLiteral("settlementEligible"));
    pending.insert(QStringLiteral("pricingPending"), true);
    state.lines << pending;
    // 04: without price permission.
    state.bills << demoCustomerReceivableBill(QStringLiteral("RB06"), QStringLiteral("T1xCu04"),
                                              QStringLiteral("N"), day("02-11"), "700", "0", "0");
    // 05: part-paid with a receipt.
    state.bills << demoCustomerReceivableBill(QStringLiteral("RB07"), QStringLiteral("T1xCu05"),
                                              QStringLiteral("P"), day("01-25"), "2000", "0", "1200");
    state.receipts << JsonObject{
        {QStringLiteral("id"), QStringLiteral("RC01")},
        {QStringLiteral("code"), QString(QStringLiteral("SK") + digits("02-01") + QStringLiteral("110000"))},
        {QStringLiteral("customerId"), QStringLiteral("T1xCu05")},
        {QStringLiteral("receiptDate"), day("02-01")},
        {QStringLiteral("receiptWay"), QStringLiteral("bank")},
        {QStringLiteral("currency"), QStringLiteral("CNY")},
        {QStringLiteral("sts"), QStringLiteral("Y")},
        {QStringLiteral("invoiced"), QStringLiteral("N")},
        {QStringLiteral("receivedAmount"), QStringLiteral("1200")},
        {QStringLiteral("advanceOffsetAmount"), QStringLiteral("0")},
        {QStringLiteral("discountAmount"), QStringLiteral("0")},
        {QStringLiteral("processedAmount"), QStringLiteral("1200")},
        {QStringLiteral("applications"),
         JsonValue(JsonArray{
             JsonValue(JsonObject{{QStringLiteral("receivableId"), QStringLiteral("RB07")},
                                  {QStringLiteral("currentReceivedAmount"), QStringLiteral("1200")},
                                  {QStringLiteral("currentAdvanceOffsetAmount"), QStringLiteral("0")},
                                  {QStringLiteral("discountAmount"), QStringLiteral("0")}})})}};
    // 06: everything settled.
    state.bills << demoCustomerReceivableBill(QStringLiteral("RB08"), QStringLiteral("T1xCu06"),
                                              QStringLiteral("Y"), day("01-12"), "640", "40", "600");
    // 05 also has two months of unbilled movements: a shipment every other day, customer
    // ("ROT") and order ("COT") returns, and one shipment still waiting for its price.
    const QDate today = QDate::currentDate();
    for (int back = 0; back < 60; back += 2) {
        const QString id = QStringLiteral("L5%1").arg(back, 2, 10, QLatin1Char('0'));
        const QString date = today.addDays(-back).toString(QStringLiteral("yyyy-MM-dd"));
        const QString type = back % 14 == 6 ? QStringLiteral("ROT") : back % 22 == 10 ? QStringLiteral("COT")
                                                                                      : QStringLiteral("CO");
        const QByteArray quantity = QByteArray::number(back % 5 + 1);
        const QByteArray price = QByteArray::number(20 + back % 7) + ".5";
        state.lines << demoCustomerReceivableLine(id, QStringLiteral("T1xCu05"), type, date, quantity.constData(),
                                                  price.constData());
    }
    JsonObject waiting = demoCustomerReceivableLine(QStringLiteral("L5P1"), QStringLiteral("T1xCu05"),
                                                    QStringLiteral("CO"),
                                                    today.addDays(-5).toString(QStringLiteral("yyyy-MM-dd")), "3", "0");
    waiting.remove(QStringLiteral("settlementEligible"));
    waiting.insert(QStringLiteral("pricingPending"), true);
    state.lines << waiting;
    // 06 settled more than one page of bills (the account dialog pages 50 at a time).
    for (int n = 1; n <= 55; ++n) {
        const QByteArray send = QByteArray::number(100 + n * 10);
        const QString date = QDate(today.year(), 1, 1).addDays(n * 3 % 300).toString(QStringLiteral("yyyy-MM-dd"));
        state.bills << demoCustomerReceivableBill(QStringLiteral("RB6%1").arg(n, 2, 10, QLatin1Char('0')),
                                                  QStringLiteral("T1xCu06"), QStringLiteral("Y"), date,
                                                  send.constData(), "0", send.constData());
    }
}

// Customer and order returns lower the amount; shipments ("CO") raise it.
bool demoCustomerReceivableIsReturn(const JsonObject& line) {
    const QString type = demoCustomerReceivableText(line.value(u"allocType"));
    return type == u"ROT" || type == u"COT";
}

bool demoCustomerReceivableInRange(const QString& date, const JsonObject& parameters) {
    const QString from = demoCustomerReceivableParam(parameters, QStringLiteral("date#filledDate#>="));
    const QString to = demoCustomerReceivableParam(parameters, QStringLiteral("date#filledDate#<="));
    const QString day = date.left(10);
    return (from.isEmpty() || day >= from) && (to.isEmpty() || day <= to);
}

JsonObject demoCustomerReceivableSummary(const DemoCustomerReceivableState& state, const QString& customerId,
                                         const JsonObject& parameters) {
    Decimal send, back, pending, receivable, discount, received, unpaid, advanceBalance;
    qint64 pendingLines = 0;
    for (const JsonObject& bill : state.bills) {
        if (demoCustomerReceivableText(bill.value(u"customerId")) != customerId ||
            demoCustomerReceivableText(bill.value(u"sts")) == u"R" ||
            !demoCustomerReceivableInRange(demoCustomerReceivableText(bill.value(u"receivableDate")),
                                           parameters))
            continue;
        send = send + demoCustomerReceivableAmount(bill, u"sendAmount");
        back = back + demoCustomerReceivableAmount(bill, u"returnAmount");
        receivable = receivable + demoCustomerReceivableAmount(bill, u"receivableAmount");
        discount = discount + demoCustomerReceivableAmount(bill, u"billDiscountAmount") +
                   demoCustomerReceivableAmount(bill, u"receiptDiscountAmount");
        received = received + demoCustomerReceivableAmount(bill, u"receivedAmount") +
                   demoCustomerReceivableAmount(bill, u"advanceOffsetAmount");
        unpaid = unpaid + demoCustomerReceivableAmount(bill, u"unpaidAmount");
    }
    for (const JsonObject& line : state.lines) {
        if (demoCustomerReceivableText(line.value(u"customerId")) != customerId ||
            line.contains(u"receivableId") ||
            !demoCustomerReceivableInRange(demoCustomerReceivableText(line.value(u"filledDate")), parameters))
            continue;
        const Decimal amount = demoCustomerReceivableAmount(line, u"sourceAmount");
        const bool isReturn = demoCustomerReceivableIsReturn(line);
        (isReturn ? back : send) = (isReturn ? back : send) + amount;
        pending = isReturn ? pending - amount : pending + amount;
        ++pendingLines;
    }
    for (const JsonObject& advance : state.advances) {
        if (demoCustomerReceivableText(advance.value(u"customerId")) == customerId &&
            demoCustomerReceivableText(advance.value(u"sts")) != u"R")
            advanceBalance = advanceBalance + demoCustomerReceivableAmount(advance, u"balanceAmount");
    }
    JsonObject summary{{QStringLiteral("customerId"), customerId},
                       {QStringLiteral("pendingLineCount"), pendingLines}};
    if (demoCustomerReceivablePriced(customerId)) {
        demoCustomerReceivablePut(summary, QStringLiteral("sendAmount"), send);
        demoCustomerReceivablePut(summary, QStringLiteral("returnAmount"), back);
        demoCustomerReceivablePut(summary, QStringLiteral("pendingReceivableAmount"), pending);
        demoCustomerReceivablePut(summary, QStringLiteral("receivableAmount"), receivable);
        demoCustomerReceivablePut(summary, QStringLiteral("discountAmount"), discount);
        demoCustomerReceivablePut(summary, QStringLiteral("receivedAmount"), received);
        demoCustomerReceivablePut(summary, QStringLiteral("unpaidAmount"), unpaid);
        demoCustomerReceivablePut(summary, QStringLiteral("advanceBalanceAmount"), advanceBalance);
    }
    summary.insert(QStringLiteral("hasPricePermission"), demoCustomerReceivablePriced(customerId));
    return summary;
}

FakeReply demoCustomerReceivableRefused(const QString& message) {
    return FakeReply::json(
        JsonValue(JsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), message}}));
}

FakeReply demoCustomerReceivableSaved(const QString& id) {
    return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("success"), true},
                                                {QStringLiteral("message"), QStringLiteral("保存成功")},
                                                {QStringLiteral("result"), id}}));
}

JsonObject* demoCustomerReceivableById(QList<JsonObject>& records, const QString& id) {
    for (JsonObject& record : records) {
        if (demoCustomerReceivableText(record.value(u"id")) == id)
            return &record;
    }
    return nullptr;
}

QString demoCustomerReceivableStamp(const char* prefix) {
    return QString::fromLatin1(prefix) +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Bills of a document list route: filtered by customer (and, for the account dialog, its
// keyword and status), newest first.
QList<JsonObject> demoCustomerReceivableFiltered(const QList<JsonObject>& records,
                                                 const JsonObject& parameters,
                                                 const QStringList& amountKeys) {
    const QString customerId = demoCustomerReceivableParam(parameters, QStringLiteral("simple#customerId"));
    const QString status = demoCustomerReceivableParam(parameters, QStringLiteral("simple#sts"));
    QList<JsonObject> out;
    for (const JsonObject& record : records) {
        if (!customerId.isEmpty() && demoCustomerReceivableText(record.value(u"customerId")) != customerId)
            continue;
        if (!status.isEmpty() && demoCustomerReceivableText(record.value(u"sts")) != status)
            continue;
        out.append(demoCustomerReceivableShown(record, amountKeys));
    }
    return out;
}

void demoCustomerReceivableApplyReceipt(DemoCustomerReceivableState& state, const JsonObject& receipt,
                                        int sign) {
    const JsonValue& applications = receipt.value(u"applications");
    if (!applications.isArray())
        return;
    Decimal advanceUsed;
    for (const JsonValue& entry : applications.toArray()) {
        const JsonObject* application = entry.asObject();
        if (!application)
            continue;
        JsonObject* bill = demoCustomerReceivableById(
            state.bills, demoCustomerReceivableText(application->value(u"receivableId")));
        if (!bill)
            continue;
        const Decimal received = demoCustomerReceivableAmount(*application, u"currentReceivedAmount") * sign;
        const Decimal advance =
            demoCustomerReceivableAmount(*application, u"currentAdvanceOffsetAmount") * sign;
        const Decimal discount = demoCustomerReceivableAmount(*application, u"discountAmount") * sign;
        advanceUsed = advanceUsed + advance;
        demoCustomerReceivablePut(*bill, QStringLiteral("receivedAmount"),
                                  demoCustomerReceivableAmount(*bill, u"receivedAmount") + received);
        demoCustomerReceivablePut(*bill, QStringLiteral("advanceOffsetAmount"),
                                  demoCustomerReceivableAmount(*bill, u"advanceOffsetAmount") + advance);
        demoCustomerReceivablePut(*bill, QStringLiteral("receiptDiscountAmount"),
                                  demoCustomerReceivableAmount(*bill, u"receiptDiscountAmount") + discount);
        const Decimal unpaid =
            demoCustomerReceivableAmount(*bill, u"unpaidAmount") - received - advance - discount;
        demoCustomerReceivablePut(*bill, QStringLiteral("unpaidAmount"), unpaid);
        const bool untouched = demoCustomerReceivableAmount(*bill, u"receivedAmount").signum() == 0 &&
                               demoCustomerReceivableAmount(*bill, u"advanceOffsetAmount").signum() == 0 &&
                               demoCustomerReceivableAmount(*bill, u"receiptDiscountAmount").signum() == 0;
        bill->insert(QStringLiteral("sts"), unpaid.signum() <= 0 ? QStringLiteral("Y")
                                            : untouched          ? QStringLiteral("N")
                                                                 : QStringLiteral("P"));
    }
    // The advance offset comes out of the customer's advances, oldest first.
    const QString customerId = demoCustomerReceivableText(receipt.value(u"customerId"));
    for (JsonObject& advance : state.advances) {
        if (advanceUsed.signum() == 0)
            break;
        if (demoCustomerReceivableText(advance.value(u"customerId")) != customerId ||
            demoCustomerReceivableText(advance.value(u"sts")) == u"R")
            continue;
        const Decimal balance = demoCustomerReceivableAmount(advance, u"balanceAmount");
        const Decimal offset = demoCustomerReceivableAmount(advance, u"offsetAmount");
        Decimal take = advanceUsed;
        if (advanceUsed.signum() > 0 && take > balance)
            take = balance;
        if (advanceUsed.signum() < 0 && offset < Decimal() - take)
            take = Decimal() - offset;
        demoCustomerReceivablePut(advance, QStringLiteral("balanceAmount"), balance - take);
        demoCustomerReceivablePut(advance, QStringLiteral("offsetAmount"), offset + take);
        advanceUsed = advanceUsed - take;
    }
}

}  // namespace

void installDemoCustomerReceivableRoutes(FakeMesServer& server) {
    auto state = std::make_shared<DemoCustomerReceivableState>();
    demoCustomerReceivableSeed(*state);
    const QString bills = QStringLiteral("biz/customer_receivable");
    const QString receipts = QStringLiteral("biz/customer_receipt");
    const QString advances = QStringLiteral("biz/customer_advance");

    // ---- Reads ----
    server.route(bills + QStringLiteral("/r/summary.ajax"), [state](const RecordedRequest& r) {
        const JsonObject parameters = demoCustomerReceivableParameters(r);
        const QString only = demoCustomerReceivableParam(parameters, QStringLiteral("simple#customerId"));
        QMutexLocker lock(&state->mutex);
        QList<JsonObject> rows;
        for (const QString& customerId : demoCustomerReceivableCustomers()) {
            if (only.isEmpty() || only == customerId)
                rows.append(demoCustomerReceivableSummary(*state, customerId, parameters));
        }
        return demoCustomerReceivablePage(rows, parameters);
    });
    const auto listRoute = [&server, state](const QString& path,
                                            QList<JsonObject> DemoCustomerReceivableState::*list,
                                            const QStringList& amountKeys) {
        server.route(path, [state, list, amountKeys](const RecordedRequest& r) {
            const JsonObject parameters = demoCustomerReceivableParameters(r);
            QMutexLocker lock(&state->mutex);
            return demoCustomerReceivablePage(
                demoCustomerReceivableFiltered((*state).*list, parameters, amountKeys), parameters);
        });
    };
    listRoute(bills + QStringLiteral("/r/list.ajax"), &DemoCustomerReceivableState::bills,
              demoCustomerReceivableBillAmounts());
    listRoute(receipts + QStringLiteral("/r/list.ajax"), &DemoCustomerReceivableState::receipts,
              demoCustomerReceivableOtherAmounts());
    listRoute(advances + QStringLiteral("/r/list.ajax"), &DemoCustomerReceivableState::advances,
              demoCustomerReceivableOtherAmounts());
    const auto loadRoute = [&server, state](const QString& path,
                                            QList<JsonObject> DemoCustomerReceivableState::*list,
                                            const QStringList& amountKeys, const QString& what) {
        server.route(path, [state, list, amountKeys, what](const RecordedRequest& r) {
            QMutexLocker lock(&state->mutex);
            const JsonObject* record =
                demoCustomerReceivableById((*state).*list, r.queryValue(QStringLiteral("id")));
            if (!record)
                return demoCustomerReceivableRefused(what + QStringLiteral("不存在"));
            return FakeReply::json(JsonValue(demoCustomerReceivableShown(*record, amountKeys)));
        });
    };
    loadRoute(bills + QStringLiteral("/r/load.ajax"), &DemoCustomerReceivableState::bills,
              demoCustomerReceivableBillAmounts(), QStringLiteral("应收单"));
    loadRoute(receipts + QStringLiteral("/r/load.ajax"), &DemoCustomerReceivableState::receipts,
              demoCustomerReceivableOtherAmounts(), QStringLiteral("收款单"));
    loadRoute(advances + QStringLiteral("/r/load.ajax"), &DemoCustomerReceivableState::advances,
              demoCustomerReceivableOtherAmounts(), QStringLiteral("预收款"));
    // Lines of a bill, or the customer's lines not yet on a bill.
    server.route(bills + QStringLiteral("/r/allocation_line_list.ajax"), [state](const RecordedRequest& r) {
        const JsonObject parameters = demoCustomerReceivableParameters(r);
        const QString customerId =
            demoCustomerReceivableParam(parameters, QStringLiteral("simple#customerId"));
        const QString receivableId =
            demoCustomerReceivableParam(parameters, QStringLiteral("simple#receivableId"));
        QMutexLocker lock(&state->mutex);
        QList<JsonObject> lines;
        for (const JsonObject& line : state->lines) {
            const QString owner = demoCustomerReceivableText(line.value(u"receivableId"));
            if (!receivableId.isEmpty()
                    ? owner != receivableId
                    : (!owner.isEmpty() ||
                       demoCustomerReceivableText(line.value(u"customerId")) != customerId ||
                       !demoCustomerReceivableInRange(demoCustomerReceivableText(line.value(u"filledDate")),
                                                      parameters)))
                continue;
            lines.append(demoCustomerReceivableShown(line, demoCustomerReceivableOtherAmounts()));
        }
        return demoCustomerReceivablePage(lines, parameters);
    });
    server.route(advances + QStringLiteral("/r/receipt_usage_list.ajax"), [state](const RecordedRequest& r) {
        const JsonObject parameters = demoCustomerReceivableParameters(r);
        const QString advanceId = demoCustomerReceivableParam(parameters, QStringLiteral("simple#advanceId"));
        QMutexLocker lock(&state->mutex);
        const JsonObject* advance = demoCustomerReceivableById(state->advances, advanceId);
        QList<JsonObject> used;
        for (const JsonObject& receipt : state->receipts) {
            if (advance && receipt.value(u"customerId") == advance->value(u"customerId") &&
                demoCustomerReceivableAmount(receipt, u"advanceOffsetAmount").signum() > 0)
                used.append(demoCustomerReceivableShown(receipt, demoCustomerReceivableOtherAmounts()));
        }
        return demoCustomerReceivablePage(used, parameters);
    });

    // ---- Writes ----
    server.route(bills + QStringLiteral("/w/insert.do"), [state](const RecordedRequest& r) {
        const JsonValue body = r.json();
        const JsonObject* request = body.asObject();
        if (!request)
            return demoCustomerReceivableRefused(QStringLiteral("请求格式错误"));
        QMutexLocker lock(&state->mutex);
        const QString id = QStringLiteral("RB") + QString::number(++state->next);
        Decimal send, back;
        QStringList taken;
        for (const JsonValue& entry : request->value(u"lines").toArray()) {
            if (const JsonObject* wanted = entry.asObject())
                taken << demoCustomerReceivableText(wanted->value(u"allocationId"));
        }
        for (JsonObject& line : state->lines) {
            if (!taken.contains(demoCustomerReceivableText(line.value(u"allocationId"))) ||
                line.contains(u"receivableId"))
                continue;
            line.insert(QStringLiteral("receivableId"), id);
            const bool isReturn = demoCustomerReceivableIsReturn(line);
            (isReturn ? back : send) =
                (isReturn ? back : send) + demoCustomerReceivableAmount(line, u"sourceAmount");
        }
        if (taken.isEmpty())
            return demoCustomerReceivableRefused(QStringLiteral("请选择发货或退货记录"));
        const Decimal flow = send - back;
        const Decimal receivable = demoCustomerReceivableAmount(*request, u"receivableAmount");
        JsonObject bill{{QStringLiteral("id"), id},
                        {QStringLiteral("code"), request->value(u"code").isString()
                                                     ? request->value(u"code")
                                                     : JsonValue(demoCustomerReceivableStamp("YS"))},
                        {QStringLiteral("customerId"), request->value(u"customerId")},
                        {QStringLiteral("receivableDate"), request->value(u"receivableDate")},
                        {QStringLiteral("currency"), QStringLiteral("CNY")},
                        {QStringLiteral("memo"), request->value(u"memo")},
                        {QStringLiteral("sts"), QStringLiteral("N")}};
        demoCustomerReceivablePut(bill, QStringLiteral("sendAmount"), send);
        demoCustomerReceivablePut(bill, QStringLiteral("returnAmount"), back);
        demoCustomerReceivablePut(bill, QStringLiteral("flowAmount"), flow);
        demoCustomerReceivablePut(bill, QStringLiteral("billDiscountAmount"), flow - receivable);
        demoCustomerReceivablePut(bill, QStringLiteral("receivableAmount"), receivable);
        for (const char* zero : {"receivedAmount", "advanceOffsetAmount", "receiptDiscountAmount"})
            demoCustomerReceivablePut(bill, QString::fromLatin1(zero), Decimal());
        demoCustomerReceivablePut(bill, QStringLiteral("unpaidAmount"), receivable);
        state->bills.prepend(bill);
        return demoCustomerReceivableSaved(id);
    });
    server.route(bills + QStringLiteral("/w/update.do"), [state](const RecordedRequest& r) {
        const JsonValue body = r.json();
        const JsonObject* request = body.asObject();
        QMutexLocker lock(&state->mutex);
        JsonObject* bill = request ? demoCustomerReceivableById(
                                         state->bills, demoCustomerReceivableText(request->value(u"id")))
                                   : nullptr;
        if (!bill)
            return demoCustomerReceivableRefused(QStringLiteral("应收单不存在"));
        if (demoCustomerReceivableText(bill->value(u"sts")) == u"R")
            return demoCustomerReceivableRefused(QStringLiteral("应收单已作废"));
        for (const char* key : {"code", "memo"}) {
            if (request->contains(QString::fromLatin1(key)))
                bill->insert(QString::fromLatin1(key), request->value(QString::fromLatin1(key)));
        }
        if (request->value(u"receivableAmount").isString() &&
            demoCustomerReceivableText(bill->value(u"sts")) == u"N") {
            const Decimal receivable = demoCustomerReceivableAmount(*request, u"receivableAmount");
            demoCustomerReceivablePut(*bill, QStringLiteral("receivableAmount"), receivable);
            demoCustomerReceivablePut(*bill, QStringLiteral("billDiscountAmount"),
                                      demoCustomerReceivableAmount(*bill, u"flowAmount") - receivable);
            demoCustomerReceivablePut(*bill, QStringLiteral("unpaidAmount"), receivable);
        }
        return demoCustomerReceivableSaved(demoCustomerReceivableText(bill->value(u"id")));
    });
    server.route(bills + QStringLiteral("/w/sync_allocation_snapshot.do"), [state](const RecordedRequest& r) {
        QMutexLocker lock(&state->mutex);
        const QString id =
            demoCustomerReceivableParam(demoCustomerReceivableParameters(r), QStringLiteral("id"));
        return demoCustomerReceivableById(state->bills, id)
                   ? demoCustomerReceivableSaved(id)
                   : demoCustomerReceivableRefused(QStringLiteral("应收单不存在"));
    });
    server.route(receipts + QStringLiteral("/w/insert.do"), [state](const RecordedRequest& r) {
        const JsonValue body = r.json();
        const JsonObject* request = body.asObject();
        if (!request || !request->value(u"applications").isArray())
            return demoCustomerReceivableRefused(QStringLiteral("请选择应收单"));
        QMutexLocker lock(&state->mutex);
        JsonObject receipt = *request;
        const QString id = QStringLiteral("RC") + QString::number(++state->next);
        receipt.insert(QStringLiteral("id"), id);
        receipt.insert(QStringLiteral("sts"), QStringLiteral("Y"));
        Decimal received, advance, discount;
        for (const JsonValue& entry : request->value(u"applications").toArray()) {
            if (const JsonObject* application = entry.asObject()) {
                received = received + demoCustomerReceivableAmount(*application, u"currentReceivedAmount");
                advance = advance + demoCustomerReceivableAmount(*application, u"currentAdvanceOffsetAmount");
                discount = discount + demoCustomerReceivableAmount(*application, u"discountAmount");
            }
        }
        demoCustomerReceivablePut(receipt, QStringLiteral("receivedAmount"), received);
        demoCustomerReceivablePut(receipt, QStringLiteral("advanceOffsetAmount"), advance);
        demoCustomerReceivablePut(receipt, QStringLiteral("discountAmount"), discount);
        demoCustomerReceivablePut(receipt, QStringLiteral("processedAmount"), received + advance + discount);
        demoCustomerReceivableApplyReceipt(*state, receipt, 1);
        state->receipts.prepend(receipt);
        return demoCustomerReceivableSaved(id);
    });
    server.route(receipts + QStringLiteral("/w/update.do"), [state](const RecordedRequest& r) {
        const JsonValue body = r.json();
        const JsonObject* request = body.asObject();
        QMutexLocker lock(&state->mutex);
        JsonObject* receipt = request
                                  ? demoCustomerReceivableById(
                                        state->receipts, demoCustomerReceivableText(request->value(u"id")))
                                  : nullptr;
        if (!receipt)
            return demoCustomerReceivableRefused(QStringLiteral("收款单不存在"));
        for (const char* key :
             {"code", "memo", "invoiced", "invoiceDate", "invoiceNo", "invoiceAmount", "invoiceMemo"}) {
            if (request->contains(QString::fromLatin1(key)))
                receipt->insert(QString::fromLatin1(key), request->value(QString::fromLatin1(key)));
        }
        return demoCustomerReceivableSaved(demoCustomerReceivableText(receipt->value(u"id")));
    });
    const auto saveAdvance = [state](const RecordedRequest& r) {
        const JsonValue body = r.json();
        const JsonObject* request = body.asObject();
        if (!request)
            return demoCustomerReceivableRefused(QStringLiteral("请求格式错误"));
        const Decimal amount = demoCustomerReceivableAmount(*request, u"advanceAmount");
        if (demoCustomerReceivableText(request->value(u"advanceDate")).isEmpty())
            return demoCustomerReceivableRefused(QStringLiteral("请填写预收日期"));
        if (amount.signum() <= 0)
            return demoCustomerReceivableRefused(QStringLiteral("预收金额必须大于 0"));
        QMutexLocker lock(&state->mutex);
        const QString id = demoCustomerReceivableText(request->value(u"id"));
        if (JsonObject* stored = id.isEmpty() ? nullptr : demoCustomerReceivableById(state->advances, id)) {
            for (const char* key : {"code", "memo", "advanceDate", "receiptWay"}) {
                if (request->contains(QString::fromLatin1(key)))
                    stored->insert(QString::fromLatin1(key), request->value(QString::fromLatin1(key)));
            }
            return demoCustomerReceivableSaved(id);
        }
        JsonObject advance = *request;
        const QString newId = QStringLiteral("AD") + QString::number(++state->next);
        advance.insert(QStringLiteral("id"), newId);
        advance.insert(QStringLiteral("sts"), QStringLiteral("Y"));
        demoCustomerReceivablePut(advance, QStringLiteral("advanceAmount"), amount);
        demoCustomerReceivablePut(advance, QStringLiteral("offsetAmount"), Decimal());
        demoCustomerReceivablePut(advance, QStringLiteral("balanceAmount"), amount);
        state->advances.prepend(advance);
        return demoCustomerReceivableSaved(newId);
    };
    server.route(advances + QStringLiteral("/w/insert.do"), saveAdvance);
    server.route(advances + QStringLiteral("/w/update.do"), saveAdvance);

    // ---- Cancellations: a bill with receipts or a used advance stays ----
    server.route(bills + QStringLiteral("/d/cancel_list.do"), [state](const RecordedRequest& r) {
        const QString id =
            demoCustomerReceivableParam(demoCustomerReceivableParameters(r), QStringLiteral("listid"));
        QMutexLocker lock(&state->mutex);
        JsonObject* bill = demoCustomerReceivableById(state->bills, id);
        if (!bill)
            return demoCustomerReceivableRefused(QStringLiteral("应收单不存在"));
        if (demoCustomerReceivableText(bill->value(u"sts")) != u"N")
            return demoCustomerReceivableRefused(QStringLiteral("已收款的应收单不能作废"));
        bill->insert(QStringLiteral("sts"), QStringLiteral("R"));
        demoCustomerReceivablePut(*bill, QStringLiteral("unpaidAmount"), Decimal());
        for (JsonObject& line : state->lines) {
            if (demoCustomerReceivableText(line.value(u"receivableId")) == id)
                line.remove(QStringLiteral("receivableId"));
        }
        return demoCustomerReceivableSaved(id);
    });
    server.route(receipts + QStringLiteral("/d/cancel_list.do"), [state](const RecordedRequest& r) {
        const QString id =
            demoCustomerReceivableParam(demoCustomerReceivableParameters(r), QStringLiteral("listid"));
        QMutexLocker lock(&state->mutex);
        JsonObject* receipt = demoCustomerReceivableById(state->receipts, id);
        if (!receipt || demoCustomerReceivableText(receipt->value(u"sts")) == u"R")
            return demoCustomerReceivableRefused(QStringLiteral("收款单不存在或已作废"));
        demoCustomerReceivableApplyReceipt(*state, *receipt, -1);
        receipt->insert(QStringLiteral("sts"), QStringLiteral("R"));
        return demoCustomerReceivableSaved(id);
    });
    server.route(advances + QStringLiteral("/d/cancel_list.do"), [state](const RecordedRequest& r) {
        const QString id =
            demoCustomerReceivableParam(demoCustomerReceivableParameters(r), QStringLiteral("listid"));
        QMutexLocker lock(&state->mutex);
        JsonObject* advance = demoCustomerReceivableById(state->advances, id);
        if (!advance || demoCustomerReceivableText(advance->value(u"sts")) == u"R")
            return demoCustomerReceivableRefused(QStringLiteral("预收款不存在或已作废"));
        if (demoCustomerReceivableAmount(*advance, u"offsetAmount").signum() != 0)
            return demoCustomerReceivableRefused(QStringLiteral("已冲抵的预收款不能作废"));
        advance->insert(QStringLiteral("sts"), QStringLiteral("R"));
        return demoCustomerReceivableSaved(id);
    });
}
