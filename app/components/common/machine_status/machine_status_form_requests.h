#pragma once

// What the machine status screens hand to the forms and lists of other areas. Those open as
// screens of the router by name, with the request as the screen context's extra; a screen
// not registered yet shows its placeholder.
#include "model/biz/biz_tag_vo.h"
#include "model/biz/task_vo.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class StockVo;

// A lot's dispatch task form ("AddTaskForm", "AddTaskFormMobile") or stock-out form
// ("OutwarehsStockDialog", "OutwarehsStockDialogMobile"); each completes true once saved.
struct ShelfLotFormRequest {
    std::shared_ptr<StockVo> source;  // stock-out only
    std::shared_ptr<StockVo> target;
    QString itemId;
    std::optional<QString> batchId;
    std::vector<BizTagVo> tags;
    bool issueMaterial = false;  // dispatch only: the first tag is in stock
    bool splitTags = false;      // tag splitting stays off from the board
    bool bindTaskTags = false;   // dispatch only
};
Q_DECLARE_METATYPE(ShelfLotFormRequest)

// "ShowItemDialog": an item's node graph, on the given node first.
struct ShowItemDialogRequest {
    QString itemId;
    std::optional<QString> initCurNodeId;
};
Q_DECLARE_METATYPE(ShowItemDialogRequest)

// A task's form from the board: "EditTaskScheduleForm", "UpdateTaskForm" (the task only);
// "OutwarehsBatchDialog" (the task's node, "CW" for an outsourced node else "CS", the item and
// for an outsourced node the partner); "RepairUpdateDialog" (the item, the loaded node);
// "InwareshPurchaseDialog" (the loaded node, "RG"), "InwareshOutsourceDialog",
// "InwareshStockDialog" (the loaded node). A result other than none and false counts as saved.
struct MachineTaskFormRequest {
    TaskVo task;
    std::shared_ptr<StockVo> stock;
    QString allocType;
    QString itemId;
    std::optional<QString> partnerId;
};
Q_DECLARE_METATYPE(MachineTaskFormRequest)

// A task's record list: "AllocProductListPage" (with the allocation types), "ProcessListPage",
// "AllocPurchaseListPage", "AllocOutsourceListPage".
struct MachineTaskRecordListRequest {
    QString taskId;
    QStringList allocTypes;
};
Q_DECLARE_METATYPE(MachineTaskRecordListRequest)
