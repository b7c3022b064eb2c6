#pragma once

// The parts of the shelf tag-lot actions that the desktop and the mobile machine status pages
// share: the form request of a resolved lot, the reset question and the search matches.
#include "components/common/machine_status/machine_status_form_requests.h"
#include "model/sys/basic_local_vo.h"
#include "model/sys/common_message.h"
#include "utils/linked_hash_map.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class BizTagDao;
class MachineStatusBoardState;
class QWidget;
struct ShelfTagLotResolvedAction;

// The form a resolved lot opens, or the warning that stops it.
struct ShelfLotFormPlan {
    std::optional<ShelfLotFormRequest> request;
    QString warning;
};

class ShelfLotActions {
public:
    // Stock-out needs the source and target nodes and the first tag's product; dispatch the
    // target node. Material is issued when the first tag is in stock.
    static ShelfLotFormPlan formPlan(const ShelfTagLotResolvedAction& resolved, bool stockOut);
    // "重置（清空）标签" over `context`, shown directly (no refresh pause): on confirmation it
    // resets the distinct tags; the reply, none when dismissed.
    static QCoro::Task<std::optional<CommonMessage>> askReset(QWidget* context,
                                                              std::shared_ptr<BizTagDao> dao,
                                                              std::vector<BizTagVo> distinctTags);
    // The tag keys the board's global query lights; none while editing or without a query.
    static QSet<QString> matchedTagIds(const MachineStatusBoardState& state,
                                       const LinkedHashMap<BasicLocalVoPtr>* items);
};
