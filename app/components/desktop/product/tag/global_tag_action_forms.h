#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"

#include <QMetaType>
#include <QString>
#include <memory>
#include <optional>

class BizTagVo;
class StockVo;
class TaskVo;
struct BizTagActionOption;
struct RoutePageContext;

// What the tag action dialog hands the flow or task form of a chosen action: the form's
// screen name and its inputs, under the names the forms take them by.
struct GlobalTagActionFormRequest {
    // "OutwarehsStockDialog", "AddTaskForm", "UpdateTaskForm", "InwareshPurchaseDialog",
    // "InwareshOutsourceDialog" or "InwareshStockDialog".
    QString screen;
    std::shared_ptr<StockVo> node;
    // The node a stock-out goes to.
    std::shared_ptr<StockVo> nextNode;
    std::optional<QString> belongItemId;
    std::optional<QString> focusBatchId;
    // The batch a dispatched task works on.
    std::optional<QString> batchId;
    // The task a task update edits.
    std::optional<QString> taskId;
    std::shared_ptr<TaskVo> task;
    std::optional<QString> materialSourceType;
    // The one read tag, a fresh copy for the form.
    BizTagList presetTags;
    bool splitEnabled = false;
    // The purchase form's movement type.
    QString allocType;
    // The outsourcing form's stock type.
    std::optional<int> stockType;
    // The task form's presets: issue material with the task, bind tags.
    bool issueMaterial = false;
    bool bindTags = false;

    // The form of an action over the read tag; none when the option lacks what its form
    // needs (the dialog shows its placeholder then) or the action has no form.
    static std::optional<GlobalTagActionFormRequest> forOption(const BizTagActionOption& option,
                                                               const BizTagVo& tag, bool split);
    // The screen to build through the router's registry: the request rides as the extra,
    // the ids also as arguments.
    RoutePageContext routeContext() const;
};

Q_DECLARE_METATYPE(GlobalTagActionFormRequest)
