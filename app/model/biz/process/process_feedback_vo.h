#pragma once

#include "utils/decimal.h"
#include "utils/iso_date_time.h"
#include "utils/json_value.h"

#include <QString>
#include <memory>
#include <optional>

class StockVo;

// A processing record (a work report line): who did which step on which stock node,
// for which task and batch, how much good and bad quantity, at which wage prices.
class ProcessFeedbackVo {
public:
    std::optional<bool> createByAi;
    std::optional<QString> id;
    std::shared_ptr<StockVo> stockVo;  // read, never written
    std::optional<QString> allocationId;
    std::optional<QString> templateId;
    std::optional<QString> baseProcessId;
    std::optional<QString> nodeProcessId;
    std::optional<QString> taskId;
    std::optional<QString> batchId;
    std::optional<QString> batchCode;
    std::optional<QString> belongItemId;
    std::optional<QString> nodeId;
    std::optional<QString> sourceNodeId;
    std::optional<QString> managedAreaId;
    std::optional<QString> teamId;
    std::optional<QString> employeId;
    std::optional<QString> employeTypeId;
    std::optional<QString> filledDate;
    std::optional<Decimal> number;     // qualified
    std::optional<Decimal> badNumber;  // unqualified
    std::optional<QString> unitId;
    std::optional<QString> months;  // accounting month
    std::optional<Decimal> realAmount;
    std::optional<Decimal> duration;
    std::optional<QString> memo;
    std::optional<QString> sts;
    std::optional<qint64> type;
    std::optional<bool> isRepair;
    std::optional<Decimal> singlePrice;
    std::optional<Decimal> priceAmount;
    std::optional<Decimal> badSinglePrice;
    std::optional<bool> overridePrice;
    std::optional<QString> wagesWay;
    std::optional<QString> processName;
    // Written, never read: the forms set them from the step the record belongs to.
    std::optional<QString> processRequiredFlag;
    std::optional<QString> processParentId;
    std::optional<QString> createUserId;
    std::optional<IsoDateTime> createDateTime;
    std::optional<QString> createDate;
    std::optional<QString> modifyUserId;
    std::optional<QString> modifyDate;

    // Not in JSON.
    std::optional<QString> processMemo;         // the step's remark
    std::optional<Decimal> referenceUnitPrice;  // the step's prices when the record was built
    std::optional<Decimal> referenceUnacceptedUnitPrice;
    bool orphan = false;  // a stored record that matches none of the node's current steps

    // The step name, else the stock node's name, then "[step memo]" when there is one.
    QString vname() const;

    static ProcessFeedbackVo fromJson(const JsonValue& json);
    // 40 keys ("stockVo" is never written).
    JsonValue toJson() const;
};
