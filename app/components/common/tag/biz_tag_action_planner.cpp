#include "components/common/tag/biz_tag_action_planner.h"

#include "model/biz/biz_tag_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"

namespace {

bool bizTagPlanBlank(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

QString bizTagPlanNodeName(const BizTagStockPath::Entry& entry) {
    if (!entry)
        return QStringLiteral("节点");
    for (const auto* text : {&entry->name, &entry->partName, &entry->id}) {
        if (!bizTagPlanBlank(*text))
            return **text;
    }
    return QStringLiteral("节点");
}

QString bizTagPlanReportVerb(const BizTagStockPath::Entry& entry) {
    const QString type = entry ? entry->type.value_or(QString()) : QString();
    return type == QStringLiteral("Purchase") || type == QStringLiteral("Outsource") ? QStringLiteral("入库")
                                                                                     : QStringLiteral("报工");
}

class BizTagPlanBuilder {
public:
    BizTagPlanBuilder(const BizTagStockPath& path, const BizTagVo& tag) : _path(path), _tag(tag) {}

    std::shared_ptr<TaskVo> findTask(const BizTagStockPath::Entry& stock) const {
        if (bizTagPlanBlank(_tag.taskId))
            return nullptr;
        for (const auto& entry : _path.stocks()) {
            if (!entry->taskList)
                continue;
            for (TaskVo& task : *entry->taskList) {
                if (task.id == _tag.taskId) {
                    if (!task.stockNode)
                        task.stockNode = stock;
                    return std::make_shared<TaskVo>(task);
                }
            }
        }
        auto task = std::make_shared<TaskVo>();
        task->id = _tag.taskId;
        task->nodeType = stock ? stock->type : std::nullopt;
        task->nodeId = stock ? stock->id : std::nullopt;
        task->belongItemId = _tag.belongItemId;
        task->stockNode = stock;
        task->partnerId = _tag.partnerId;
        task->unitId = _tag.unitId ? _tag.unitId : (stock ? stock->unitId : std::nullopt);
        return task;
    }

    void stockOut(const BizTagStockPath::Entry& from, const BizTagStockPath::Entry& to) {
        options.push_back({QStringLiteral("STOCK_OUT"),
                           bizTagPlanNodeName(from) + QStringLiteral("出料到") + bizTagPlanNodeName(to),
                           QStringLiteral("出料"), from, to, nullptr, std::nullopt});
    }

    void nextNodeOptions(const BizTagStockPath::Entry& s, const BizTagStockPath::Entry& n) {
        if (!n)
            return;
        stockOut(s, n);
        if (_path.childrenFor(n).empty())
            return;
        options.push_back({QStringLiteral("DISPATCH"), bizTagPlanNodeName(n) + QStringLiteral("派工"),
                           QStringLiteral("下节点派工"), s, n, nullptr, std::nullopt});
        options.push_back({QStringLiteral("REPORT"), bizTagPlanNodeName(n) + bizTagPlanReportVerb(n),
                           QStringLiteral("下节点") + bizTagPlanReportVerb(n), s, n, nullptr,
                           QStringLiteral("S")});
    }

    void currentNodeOptions(const BizTagStockPath::Entry& s, const BizTagStockPath::Entry& n, bool atHome) {
        const bool issued = BizTagStatusType::isOutStock(_tag.tagStatusType);
        const bool hasUpstream = !_path.childrenFor(s).empty();
        if (atHome && !bizTagPlanBlank(_tag.taskId)) {
            options.push_back({QStringLiteral("UPDATE_TASK"),
                               bizTagPlanNodeName(s) + QStringLiteral("修改派工单"),
                               QStringLiteral("修改派工单"), nullptr, s, findTask(s), std::nullopt});
        } else if (hasUpstream) {
            const QString word = atHome && issued ? QStringLiteral("补填派工") : QStringLiteral("派工");
            options.push_back({QStringLiteral("DISPATCH"), bizTagPlanNodeName(s) + word, word, nullptr, s,
                               nullptr, std::nullopt});
        }
        if (hasUpstream) {
            options.push_back({QStringLiteral("REPORT"), bizTagPlanNodeName(s) + bizTagPlanReportVerb(s),
                               bizTagPlanReportVerb(s), nullptr, s, findTask(s),
                               issued ? QStringLiteral("D") : QStringLiteral("S")});
        }
        if (n)
            stockOut(s, n);
    }

    std::optional<std::size_t> first(const QString& action) const {
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (options[i].action == action)
                return i;
        }
        return std::nullopt;
    }
    std::optional<std::size_t> defaultRecommendation() const {
        for (const char* action : {"DISPATCH", "REPORT", "STOCK_OUT"}) {
            if (const auto index = first(QString::fromLatin1(action)))
                return index;
        }
        return options.empty() ? std::nullopt : std::optional<std::size_t>(0);
    }

    std::vector<BizTagActionOption> options;

private:
    const BizTagStockPath& _path;
    const BizTagVo& _tag;
};

}  // namespace

BizTagStockPath::BizTagStockPath(std::vector<Entry> stocks) : _stocks(std::move(stocks)) {
    std::erase(_stocks, nullptr);
    for (std::size_t i = 0; i < _stocks.size(); ++i) {
        _stocks[i]->extractPricesFromProcessList();
        if (i + 1 == _stocks.size())
            continue;
        if (_stocks[i]->nextNode.expired())
            _stocks[i]->nextNode = _stocks[i + 1];
        if (!_stocks[i]->nextNodeId)
            _stocks[i]->nextNodeId = _stocks[i + 1]->id;
    }
}

BizTagStockPath::Entry BizTagStockPath::firstOrNull() const {
    return _stocks.empty() ? nullptr : _stocks.front();
}

BizTagStockPath::Entry BizTagStockPath::stockOf(const std::optional<QString>& nodeId) const {
    if (bizTagPlanBlank(nodeId))
        return nullptr;
    for (const Entry& entry : _stocks) {
        if (entry->id == nodeId)
            return entry;
    }
    return nullptr;
}

BizTagStockPath::Entry BizTagStockPath::nextOf(const Entry& entry) const {
    if (!entry)
        return nullptr;
    for (std::size_t i = 0; i + 1 < _stocks.size(); ++i) {
        if (_stocks[i]->id == entry->id)
            return _stocks[i + 1];
    }
    return std::dynamic_pointer_cast<StockVo>(entry->nextNode.lock());
}

std::vector<BizTagStockPath::Entry> BizTagStockPath::childrenFor(const Entry& entry) const {
    std::vector<Entry> out;
    if (!entry)
        return out;
    if (entry->children) {
        for (const auto& child : *entry->children) {
            if (auto stock = std::dynamic_pointer_cast<StockVo>(child))
                out.push_back(stock);
        }
        if (!out.empty())
            return out;
    }
    for (std::size_t i = 0; i < _stocks.size(); ++i) {
        const bool pointsHere = _stocks[i]->nextNodeId == entry->id;
        const bool followedByIt = i + 1 < _stocks.size() && _stocks[i + 1]->id == entry->id;
        if (pointsHere || followedByIt)
            out.push_back(_stocks[i]);
    }
    return out;
}

const BizTagActionOption* BizTagActionPlan::optionFor(const QString& action) const {
    for (const auto& option : options) {
        if (option.action == action)
            return &option;
    }
    return nullptr;
}

std::optional<QString> BizTagActionPlanner::initialSelectedNodeId(const BizTagVo& tag) {
    if (BizTagStatusType::isOutStock(tag.tagStatusType))
        return tag.nextNodeId ? tag.nextNodeId : tag.nodeId;
    return tag.nodeId ? tag.nodeId : tag.nextNodeId;
}

BizTagActionPlan BizTagActionPlanner::build(const BizTagStockPath& path,
                                            const std::optional<QString>& selectedNodeId,
                                            const BizTagVo& tag) {
    const auto initial = initialSelectedNodeId(tag);
    BizTagStockPath::Entry s = path.stockOf(selectedNodeId);
    if (!s)
        s = path.stockOf(initial);
    if (!s)
        s = path.firstOrNull();
    BizTagStockPath::Entry home = path.stockOf(initial);
    if (!home)
        home = path.firstOrNull();
    const BizTagStockPath::Entry n = path.nextOf(s);

    BizTagPlanBuilder builder(path, tag);
    std::optional<std::size_t> recommended;
    const QString status = tag.tagStatusType.value_or(QString());
    if (status == QStringLiteral("SHIPPED")) {
        builder.options.push_back({QStringLiteral("SHIPPED"), QStringLiteral("已发货"),
                                   QStringLiteral("已发货"), s, nullptr, nullptr, std::nullopt});
        recommended = 0;
    } else if (status == QStringLiteral("STOCK")) {
        if (s && s == home) {
            builder.nextNodeOptions(s, n);
            for (std::size_t i = 0; i < builder.options.size(); ++i) {
                if (builder.options[i].action == QStringLiteral("DISPATCH") &&
                    builder.options[i].shortLabel == QStringLiteral("下节点派工")) {
                    recommended = i;
                    break;
                }
            }
        } else if (s) {
            builder.currentNodeOptions(s, n, false);
        }
        if (!recommended)
            recommended = builder.defaultRecommendation();
    } else if (status == QStringLiteral("TASK")) {
        if (s && !bizTagPlanBlank(tag.taskId)) {
            builder.options.push_back(
                {QStringLiteral("REPORT"), bizTagPlanNodeName(s) + bizTagPlanReportVerb(s),
                 bizTagPlanReportVerb(s), nullptr, s, builder.findTask(s), QStringLiteral("S")});
            recommended = 0;
        }
    } else if (BizTagStatusType::isOutStock(tag.tagStatusType) && s) {
        builder.currentNodeOptions(s, n, s == home);
        recommended = builder.first(QStringLiteral("REPORT"));
        if (!recommended)
            recommended = builder.defaultRecommendation();
    }
    return BizTagActionPlan{s, std::move(builder.options), recommended};
}
