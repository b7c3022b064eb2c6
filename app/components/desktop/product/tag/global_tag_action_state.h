#pragma once

#include "components/common/tag/biz_tag_action_planner.h"
#include "dao/biz_tag_dao.h"
#include "model/biz/biz_tag_vo.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class StockVo;

// The choices of the tag action dialog over one read tag: the stock path, the node the
// plan centres on, the chosen action (the planner's recommendation until the user picks),
// and the form each choice embeds.
class GlobalTagActionState {
public:
    explicit GlobalTagActionState(BizTagVo tag, bool defaultSplitEnabled = false);

    const BizTagVo& readTag() const { return _readTag; }
    const std::optional<BizTagStockPath>& path() const { return _path; }
    const std::optional<QString>& selectedNodeId() const { return _selectedNodeId; }
    const std::optional<BizTagActionOption>& selectedAction() const { return _selectedAction; }
    bool defaultSplitEnabled() const { return _defaultSplitEnabled; }
    bool reloadFailed() const { return _reloadFailed; }

    void setPath(BizTagStockPath path) { _path = std::move(path); }
    // Plans for the selected node; takes the recommendation once per loaded tag and
    // follows the plan's centre.
    BizTagActionPlan plan();
    void selectNode(const QString& nodeId) { _selectedNodeId = nodeId; }
    void selectAction(const BizTagActionOption& option) { _selectedAction = option; }
    void setDefaultSplitEnabled(bool enabled) { _defaultSplitEnabled = enabled; }
    void setShelfId(const std::optional<QString>& shelfId);
    void setReloadFailed() { _reloadFailed = true; }
    // Takes a tag read again: the recommendation is taken afresh; true when the path must
    // be loaded again (another product or node).
    bool adoptReloadedTag(const BizTagVo& tag);

    // The start node of the path: the tag's node when present (an empty one gives none),
    // else its next node.
    static std::optional<QString> pathStartNode(const BizTagVo& tag);
    // Same action, source, target and material source (absent equal to absent).
    static bool sameAction(const BizTagActionOption& a, const BizTagActionOption* b);
    static bool supportsSplit(const BizTagActionOption* option, const BizTagVo& tag);
    // The identity of the embedded form: a change of it starts a fresh form.
    static QString formIdentity(const BizTagActionOption& option, const BizTagVo& tag, bool split);
    // The message shown instead of a form when the option lacks what the form needs.
    static std::optional<QString> placeholderMessage(const BizTagActionOption& option, const BizTagVo& tag);
    // From the entry after the tag's node to the selected node; none when not valid.
    std::optional<std::pair<QString, QString>> processPrintRange() const;
    // name, else part name, else id, else "-".
    static QString stockName(const StockVo* stock);

private:
    BizTagVo _readTag;
    std::optional<BizTagStockPath> _path;
    std::optional<QString> _selectedNodeId;
    std::optional<BizTagActionOption> _selectedAction;
    bool _actionInitialised = false;
    bool _defaultSplitEnabled = false;
    bool _reloadFailed = false;
};

// Loads the tag's stock path; throws StateError with the text the dialog shows.
using GlobalTagLoadStockPath =
    std::function<QCoro::Task<BizTagDao::StockPathReply>(QString itemId, QString nodeId)>;
QCoro::Task<BizTagStockPath> loadGlobalTagStockPath(BizTagVo tag, GlobalTagLoadStockPath load);
