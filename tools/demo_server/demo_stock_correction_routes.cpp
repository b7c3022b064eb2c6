#include "demo_stock_correction_routes.h"

#include "fake_mes_server.h"
#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QHash>
#include <QMutex>
#include <memory>

namespace {

QString demoCorrectionText(const JsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

std::optional<Decimal> demoCorrectionNumber(const JsonValue& value) {
    return value.isString() ? Decimal::tryParse(value.toString()) : std::nullopt;
}

int demoCorrectionType(const JsonValue& value) {
    return value.isNumber() ? int(value.toNumber().toInt()) : 0;
}

JsonValue demoCorrectionBody(const RecordedRequest& request) {
    if (request.body.isEmpty())
        return {};
    try {
        return request.json();
    } catch (const std::exception&) {
        return {};
    }
}

// The stock changes booked per node and stock type, in the units the lines carry.
class DemoCorrectionLedger {
public:
    void book(const QString& nodeId, int stockType, const Decimal& change) {
        QMutexLocker lock(&_mutex);
        const QString key = nodeId + u'#' + QString::number(stockType);
        _balances[key] = _balances.value(key) + change;
    }
    void set(const QString& nodeId, int stockType, const Decimal& balance) {
        QMutexLocker lock(&_mutex);
        _balances[nodeId + u'#' + QString::number(stockType)] = balance;
    }
    Decimal balance(const QString& nodeId, int stockType) {
        QMutexLocker lock(&_mutex);
        return _balances.value(nodeId + u'#' + QString::number(stockType));
    }

private:
    QMutex _mutex;
    QHash<QString, Decimal> _balances;
};

// A pair: the source leaves (negative), the target arrives (positive), one batch.
QString demoCorrectionPairRefusal(const JsonValue& body, const QString& outType, const QString& inType,
                                  bool sameNode) {
    const JsonValue& source = body[u"sourceAllocation"];
    const JsonValue& target = body[u"targetAllocation"];
    if (!source.isObject() || !target.isObject())
        return QStringLiteral("缺少来源或目标");
    if (demoCorrectionText(source[u"allocType"]) != outType || demoCorrectionText(target[u"allocType"]) != inType)
        return QStringLiteral("类型错误");
    const std::optional<Decimal> out = demoCorrectionNumber(source[u"number"]);
    const std::optional<Decimal> in = demoCorrectionNumber(target[u"number"]);
    if (!out || !in || *out > Decimal() || *in < Decimal())
        return QStringLiteral("数量错误");
    if (demoCorrectionText(source[u"batchId"]) != demoCorrectionText(target[u"batchId"]))
        return QStringLiteral("批次不一致");
    const QString related = demoCorrectionText(source[u"relatedNodeId"]);
    const QString expected = sameNode ? demoCorrectionText(source[u"nodeId"]) : demoCorrectionText(target[u"nodeId"]);
    if (related.isEmpty() || related != expected)
        return QStringLiteral("关联节点错误");
    return QString();
}

void demoCorrectionBookPair(DemoCorrectionLedger& ledger, const JsonValue& body) {
    for (const char16_t* side : {u"sourceAllocation", u"targetAllocation"}) {
        const JsonValue& record = body[QStringView(side)];
        ledger.book(demoCorrectionText(record[u"nodeId"]), demoCorrectionType(record[u"stockType"]),
                    demoCorrectionNumber(record[u"number"]).value_or(Decimal()));
    }
}

FakeReply demoCorrectionReply(const QString& refusal, const QString& message) {
    return refusal.isEmpty() ? FakeReply::success({}, message) : FakeReply::businessError(refusal);
}

}  // namespace

DemoStockCorrectionBalance installDemoStockCorrectionRoutes(FakeMesServer& server) {
    auto ledger = std::make_shared<DemoCorrectionLedger>();
    auto pair = [ledger](QString outType, QString inType, bool sameNode, QString message) {
        return [ledger, outType, inType, sameNode, message](const RecordedRequest& r) {
            const JsonValue body = demoCorrectionBody(r);
            const QString refusal = demoCorrectionPairRefusal(body, outType, inType, sameNode);
            if (refusal.isEmpty())
                demoCorrectionBookPair(*ledger, body);
            return demoCorrectionReply(refusal, message);
        };
    };
    server.route(QStringLiteral("biz/allocation/w/insert_complete.do"),
                 pair(QStringLiteral("CD"), QStringLiteral("RD"), false, QStringLiteral("调拨成功")));
    server.route(QStringLiteral("biz/allocation/bw/insert_bad.do"),
                 pair(QStringLiteral("CB"), QStringLiteral("RB"), false, QStringLiteral("质量回退成功")));
    server.route(QStringLiteral("biz/allocation/bw/insert_complete.do"),
                 pair(QStringLiteral("CB"), QStringLiteral("RB"), true, QStringLiteral("不良回退成功")));
    server.route(QStringLiteral("biz/allocation/pw/inventory.do"), [ledger](const RecordedRequest& r) {
        const JsonValue body = demoCorrectionBody(r);
        const std::optional<Decimal> number = demoCorrectionNumber(body[u"number"]);
        const QString nodeId = demoCorrectionText(body[u"nodeId"]);
        if (nodeId.isEmpty() || !number)
            return FakeReply::businessError(QStringLiteral("数量错误"));
        const int stockType = demoCorrectionType(body[u"stockType"]);
        // Without a type the body is a count: the balance is set.
        if (!body.toObject().contains(u"allocType")) {
            ledger->set(nodeId, stockType, *number);
            return FakeReply::success({}, QStringLiteral("盘点成功"));
        }
        const QString type = demoCorrectionText(body[u"allocType"]);
        if ((type == u"CP" && *number > Decimal()) || (type == u"RP" && *number < Decimal()) ||
            (type != u"CP" && type != u"RP"))
            return FakeReply::businessError(QStringLiteral("类型错误"));
        ledger->book(nodeId, stockType, *number);
        return FakeReply::success({}, type == u"CP" ? QStringLiteral("盘亏成功") : QStringLiteral("盘盈成功"));
    });
    auto repairStart = [ledger](const RecordedRequest& r) {
        const JsonValue body = demoCorrectionBody(r);
        const std::optional<Decimal> number = demoCorrectionNumber(body[u"number"]);
        const int stockType = demoCorrectionType(body[u"stockType"]);
        if (demoCorrectionText(body[u"allocType"]) != u"CX" || !number || *number >= Decimal() || stockType < 1)
            return FakeReply::businessError(QStringLiteral("返修数据无效"));
        ledger->book(demoCorrectionText(body[u"nodeId"]), stockType, *number);
        return FakeReply::success({}, QStringLiteral("返修发起成功"));
    };
    server.route(QStringLiteral("biz/allocation/rew/add_repair.do"), repairStart);
    server.route(QStringLiteral("biz/benches/w/insert_task_repair.do"), [repairStart](const RecordedRequest& r) {
        if (!demoCorrectionBody(r)[u"taskVo"].isObject())
            return FakeReply::businessError(QStringLiteral("缺少派工单"));
        return repairStart(r);
    });
    server.route(QStringLiteral("biz/allocation/rew/update_repair.do"), [ledger](const RecordedRequest& r) {
        const JsonValue body = demoCorrectionBody(r);
        const std::optional<Decimal> number = demoCorrectionNumber(body[u"number"]);
        const JsonValue& convert = body[u"convertList"][qsizetype(0)];
        const std::optional<Decimal> converted = demoCorrectionNumber(convert[u"number"]);
        if (demoCorrectionText(body[u"allocType"]) != u"RX" || !number || *number <= Decimal() || !converted ||
            *converted != -*number || demoCorrectionText(convert[u"convertType"]) != u"X")
            return FakeReply::businessError(QStringLiteral("返修数据无效"));
        ledger->book(demoCorrectionText(body[u"nodeId"]), demoCorrectionType(body[u"stockType"]), *number);
        return FakeReply::success({}, QStringLiteral("返修反馈成功"));
    });
    server.route(QStringLiteral("biz/allocation/w/insert_custom_materials.do"), [ledger](const RecordedRequest& r) {
        const JsonValue body = demoCorrectionBody(r);
        const JsonValue& allocation = body[u"allocationVo"];
        const std::optional<Decimal> number = demoCorrectionNumber(allocation[u"number"]);
        if (!body[u"matBatchVo"].isObject() || !body.toObject().contains(u"orderVo") ||
            demoCorrectionText(allocation[u"allocType"]) != u"ROM" || !number ||
            demoCorrectionText(allocation[u"customerId"]).isEmpty())
            return FakeReply::businessError(QStringLiteral("客供料数据无效"));
        ledger->book(demoCorrectionText(allocation[u"nodeId"]), demoCorrectionType(allocation[u"stockType"]),
                     *number);
        return FakeReply::success({}, QStringLiteral("客供料入库成功"));
    });
    return [ledger](const QString& nodeId, int stockType) { return ledger->balance(nodeId, stockType).toString(); };
}
