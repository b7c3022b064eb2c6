#pragma once

#include "components/common/tag/biz_tag_action_planner.h"
#include "components/common/tag/biz_tag_binding_logic.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

class BizTagDao;
class BizTagVo;
class ShelfVo;

// Values of the change-shelf dialog of a lot; a text is blank when absent or empty after trimming.
class ShelfTagMove {
public:
    static std::optional<QString> cleanValue(const std::optional<QString>& value);
    // Tags with a non-blank id, the first of each trimmed id, in order.
    static std::vector<BizTagVo> uniqueTags(const std::vector<BizTagVo>& tags);
    static std::optional<QString> firstShelfId(const std::vector<BizTagVo>& tags);
    // Each tag's own shelf, else the fallback as given; a later tag of an id replaces the earlier.
    static QMap<QString, std::optional<QString>> initialShelfIdsByTagId(
        const std::vector<BizTagVo>& tags, const std::optional<QString>& fallbackShelfId);
    // One target for all tags (absent when blank).
    static QMap<QString, std::optional<QString>> filledShelfIdsByTagId(const std::vector<BizTagVo>& tags,
                                                                       const std::optional<QString>& shelfId);
    // Where to offer target shelves: the tags' managed area, else the warehouse of the first
    // tag's shelf that the list knows.
    static std::optional<QString> firstManagedAreaId(const std::vector<BizTagVo>& tags,
                                                     const std::vector<ShelfVo>& shelves);
};

struct ShelfTagLotResolvedAction {
    BizTagList tags;  // copies made for binding
    BizTagActionOption option;
};

// Plans the stock-out ("STOCK_OUT") or dispatch ("DISPATCH") of a lot along the stock path of
// its first tag; nothing after a warning toast saying why the form cannot open.
class ShelfTagLotActionResolver {
public:
    static QCoro::Task<std::optional<ShelfTagLotResolvedAction>> resolve(const BizTagDao& dao,
                                                                         std::vector<BizTagVo> tags,
                                                                         QString actionCode);
};
