#include "model/biz/stock_vo.h"

#include "model/biz/biz_json.h"

#include <algorithm>

StockVo StockVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"StockVo");
    StockVo s;
    s.readNodeFields(r);
    s.sourceNodeId = r.string(u"sourceNodeId");
    s.itemId = r.string(u"itemId");
    s.stockAmount = r.decimal(u"stockAmount").value_or(Decimal());
    s.badAmount = r.decimal(u"badAmount").value_or(Decimal());
    s.productedAmount = r.decimal(u"productedAmount").value_or(Decimal());
    s.watingAmount = r.decimal(u"watingAmount").value_or(Decimal());
    s.enabledAmount = r.decimal(u"enabledAmount").value_or(Decimal());
    s.snapTime = r.string(u"snapTime");
    s.needAmount = r.decimal(u"needAmount").value_or(Decimal());
    s.inTransitAmount = r.decimal(u"inTransitAmount").value_or(Decimal());
    s.safeAmount = r.decimal(u"safeAmount").value_or(Decimal());
    s.availableStockAmount = r.decimal(u"availableStockAmount").value_or(Decimal());
    s.earlierStockAmount = r.decimal(u"earlierStockAmount").value_or(Decimal());
    s.earlierBadAmount = r.decimal(u"earlierBadAmount").value_or(Decimal());
    s.earlierProductedAmount = r.decimal(u"earlierProductedAmount").value_or(Decimal());
    s.earlierSnapTime = r.string(u"earlierSnapTime");
    s.combinedUrgency = r.number(u"combinedUrgency").value_or(0);
    s.nextPlanTime = BizJson::dateTime(r, u"nextPlanTime");
    s.itemIds = BizJson::strings(r, u"itemIds");
    s.childRelationList = BizJson::records<StockRelationVo>(r, u"childRelationList");
    s.nodeFileCount = r.integer(u"nodeFileCount");
    s.purchaseList = BizJson::records<PurchaseVo>(r, u"purchaseList");
    s.distributedList = BizJson::records<StockDistributedVo>(r, u"distributedList");
    s.allStockBatchList = BizJson::records<StockBatchVo>(r, u"allStockBatchList");
    s.supplierDistributedList = BizJson::records<SupplierDistributedVo>(r, u"supplierDistributedList");
    s.taskList = BizJson::records<TaskVo>(r, u"taskList");
    return s;
}

JsonValue StockVo::toJson() const {
    JsonRecordWriter w;
    writeNodeFields(w);
    w.put(QStringLiteral("sourceNodeId"), sourceNodeId);
    w.put(QStringLiteral("itemId"), itemId);
    w.putValue(QStringLiteral("stockAmount"), BizJson::decimalValue(stockAmount));
    w.putValue(QStringLiteral("badAmount"), BizJson::decimalValue(badAmount));
    w.putValue(QStringLiteral("productedAmount"), BizJson::decimalValue(productedAmount));
    w.putValue(QStringLiteral("watingAmount"), BizJson::decimalValue(watingAmount));
    w.putValue(QStringLiteral("enabledAmount"), BizJson::decimalValue(enabledAmount));
    w.put(QStringLiteral("snapTime"), snapTime);
    w.putValue(QStringLiteral("needAmount"), BizJson::decimalValue(needAmount));
    w.putValue(QStringLiteral("inTransitAmount"), BizJson::decimalValue(inTransitAmount));
    w.putValue(QStringLiteral("safeAmount"), BizJson::decimalValue(safeAmount));
    w.putValue(QStringLiteral("availableStockAmount"), BizJson::decimalValue(availableStockAmount));
    w.putValue(QStringLiteral("earlierStockAmount"), BizJson::decimalValue(earlierStockAmount));
    w.putValue(QStringLiteral("earlierBadAmount"), BizJson::decimalValue(earlierBadAmount));
    w.putValue(QStringLiteral("earlierProductedAmount"), BizJson::decimalValue(earlierProductedAmount));
    w.put(QStringLiteral("earlierSnapTime"), earlierSnapTime);
    w.putValue(QStringLiteral("combinedUrgency"), combinedUrgency);
    w.putValue(QStringLiteral("nextPlanTime"), BizJson::dateTimeValue(nextPlanTime));
    w.putValue(QStringLiteral("itemIds"), BizJson::stringsValue(itemIds));
    w.putValue(QStringLiteral("childRelationList"), BizJson::recordsValue(childRelationList));
    w.put(QStringLiteral("nodeFileCount"), nodeFileCount);
    w.putValue(QStringLiteral("purchaseList"), BizJson::recordsValue(purchaseList));
    w.putValue(QStringLiteral("distributedList"), BizJson::recordsValue(distributedList));
    w.putValue(QStringLiteral("allStockBatchList"), BizJson::recordsValue(allStockBatchList));
    w.putValue(QStringLiteral("supplierDistributedList"), BizJson::recordsValue(supplierDistributedList));
    w.putValue(QStringLiteral("taskList"), BizJson::recordsValue(taskList));
    return w.toValue();
}

Decimal StockVo::lackedAmount() const {
    const Decimal lacked = needAmount + safeAmount - availableStockAmount;
    return lacked.signum() > 0 ? lacked : Decimal();
}

Decimal StockVo::realNeedAmount() const {
    Decimal open;
    if (taskList) {
        for (const TaskVo& task : *taskList)
            open += task.lackedAmount();
    }
    return lackedAmount() - open;
}

std::vector<StockDistributedVo> StockVo::getRepairDistributedList() const {
    std::vector<StockDistributedVo> out;
    if (!distributedList)
        return out;
    for (const StockDistributedVo& entry : *distributedList) {
        if (entry.stockType > 0 && entry.nextNodeId == id)
            out.push_back(entry);
    }
    return out;
}

Decimal StockVo::repairingAmount() const {
    if (!_repairingAmount) {
        Decimal sum;
        for (const StockDistributedVo& entry : getRepairDistributedList())
            sum += entry.amount;
        _repairingAmount = sum;
    }
    return *_repairingAmount;
}

std::vector<StockDistributedVo> StockVo::getDistributedList(const std::optional<QString>& partnerId,
                                                            const std::optional<QString>& nextNodeId) const {
    std::vector<StockDistributedVo> out;
    if (!distributedList)
        return out;
    const std::optional<QString> target = nextNodeId ? nextNodeId : this->nextNodeId;
    for (const StockDistributedVo& entry : *distributedList) {
        if (entry.stockType == 0 && entry.nextNodeId == target &&
            (!partnerId || entry.partnerId == partnerId))
            out.push_back(entry);
    }
    return out;
}

Decimal StockVo::getDistributedAmount(const std::optional<QString>& nextNodeId,
                                      const std::optional<QString>& partnerId) const {
    Decimal sum;
    for (const StockDistributedVo& entry : getDistributedList(partnerId, nextNodeId))
        sum += entry.amount;
    return sum;
}

bool StockVo::isValidDistributed(const StockDistributedVo& entry) const {
    return entry.amount.isNegative() || (entry.stockType == 0 && entry.nextNodeId != id);
}

std::vector<StockDistributedVo> StockVo::getAllValidDistributedList(
    const std::optional<QString>& preferredNextNodeId) const {
    std::vector<StockDistributedVo> out;
    if (!distributedList)
        return out;
    for (const StockDistributedVo& entry : *distributedList) {
        if (isValidDistributed(entry))
            out.push_back(entry);
    }
    if (preferredNextNodeId) {
        std::stable_partition(out.begin(), out.end(), [&](const StockDistributedVo& entry) {
            return entry.nextNodeId == preferredNextNodeId;
        });
    }
    return out;
}

Decimal StockVo::totalValidDistributedAmount() const {
    if (!_totalValidDistributedAmount) {
        Decimal sum;
        if (distributedList) {
            for (const StockDistributedVo& entry : *distributedList) {
                if (isValidDistributed(entry))
                    sum += entry.amount;
            }
        }
        _totalValidDistributedAmount = sum;
    }
    return *_totalValidDistributedAmount;
}

bool StockVo::checkBatchExists(const std::optional<QString>& batchId,
                               const std::optional<QString>& targetNodeId) const {
    if (!batchId || (targetNodeId && targetNodeId == id))
        return true;
    if (allStockBatchList) {
        for (const StockBatchVo& line : *allStockBatchList) {
            if (line.batchId == batchId)
                return true;
        }
    }
    if (distributedList) {
        for (const StockDistributedVo& entry : *distributedList) {
            if (entry.batchId == batchId)
                return true;
        }
    }
    return false;
}
