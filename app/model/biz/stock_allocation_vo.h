#pragma once

#include "model/biz/biz_tag_split_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/report_context_vo.h"
#include "model/biz/stock_convert_vo.h"

#include <memory>
#include <vector>

class NodeVo;
class OrderVo;
class TaskVo;

// One stock movement at a node: a production report, stock-in or -out, picking or
// return, transfer, outsourcing or purchase receipt, inventory correction, repair,
// customer shipment or return. Forms fill one step by step before posting it, so
// every field is assignable.
class StockAllocationVo {
public:
    std::optional<qint64> groupNo;
    std::optional<QString> configurationRevision;
    std::shared_ptr<ReportContextVo> reportContext;  // filled by the server; read, never written
    std::optional<bool> createByAi;
    std::optional<QString> id;
    std::optional<qint64> tenantId;
    std::optional<QString> sts;           // "biz_alloc_sts"
    std::optional<QString> serialNumber;  // text here, unlike the node's integer
    std::optional<QString> nodeId;
    std::shared_ptr<NodeVo> nodeStock;  // read and written as a plain node
    std::optional<QString> relatedNodeId;
    std::shared_ptr<NodeVo> relatedNodeStock;  // read and written as a plain node
    std::optional<QString> belongItemId;
    std::optional<QString> taskId;
    std::shared_ptr<TaskVo> taskVo;
    std::optional<QString> batchId;  // none for the default batch
    std::optional<QString> batchCode;
    // How an output batch is made; written, never read (they only travel to the server).
    std::optional<QString> expandByBatchId;  // continue or derive from this main batch
    std::optional<QString> expandBatchMemo;
    std::optional<QString> expandBatchCode;  // the trimmed suffix of a new child batch
    qint64 stockType = 0;                    // 0 qualified, above 0 a defect category ("biz_stock_type")
    std::optional<QString> allocType;        // "biz_alloc_type"
    std::optional<QString>
        materialSourceType;  // "biz_materials_source_type": forms write "D" unless told "S"
    std::optional<QString> convertId;
    std::optional<QString> materialId;
    std::optional<QString> supplierId;
    std::optional<QString> itemId;
    std::optional<QString> customerId;
    std::optional<QString> customerItemCode;
    std::optional<QString> orderId;
    std::shared_ptr<OrderVo> orderVo;
    std::optional<QString> employeId;
    std::optional<QString> partnerId;
    std::optional<QString> warehsId;
    std::optional<QString> shelfId;
    std::optional<Decimal> number;  // in unitId
    std::optional<QString> unitId;
    std::optional<Decimal> realAmount;  // the signed stock change in the node's base unit
    std::optional<Decimal> secNumber;
    std::optional<QString> secUnitId;
    std::optional<Decimal> secRealAmount;
    std::optional<Decimal> singlePrice;  // per pricingUnitId
    std::optional<QString> pricingUnitId;
    std::optional<Decimal> totalPrice;
    std::optional<bool> supplyBySec;
    std::optional<QString> filledDate;  // year-month-day
    std::optional<QString> processMemo;
    std::optional<QString> memo;
    std::optional<QString> hasFeedback;  // "biz_has_feedback"
    std::optional<IsoDateTime> createDate;
    std::optional<QString> createUserId;
    std::optional<std::vector<StockConvertVo>> convertList;
    std::optional<std::vector<ProcessFeedbackVo>> feedbackList;
    std::optional<std::vector<BizTagVo>> tagList;
    std::shared_ptr<BizTagSplitVo> tagSplit;

    static StockAllocationVo fromJson(const JsonValue& json);
    // 54 keys: everything but "reportContext".
    JsonValue toJson() const;
};
