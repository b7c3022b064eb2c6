#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class BizTagVo;
class StockVo;
class TaskVo;

// The stock nodes of a tag's product from the tag's node towards the finished product.
// Making it links each entry to the following one where the server left the link unset.
class BizTagStockPath {
public:
    using Entry = std::shared_ptr<StockVo>;

    explicit BizTagStockPath(std::vector<Entry> stocks);

    const std::vector<Entry>& stocks() const { return _stocks; }
    Entry firstOrNull() const;
    Entry stockOf(const std::optional<QString>& nodeId) const;
    Entry nextOf(const Entry& entry) const;
    // The entry's upstream nodes: its stock children when the server filled them, else
    // the path entries that lead into it.
    std::vector<Entry> childrenFor(const Entry& entry) const;

private:
    std::vector<Entry> _stocks;
};

struct BizTagActionOption {
    QString action;  // "SHIPPED", "DISPATCH", "REPORT", "STOCK_OUT", "UPDATE_TASK"
    QString label;
    QString shortLabel;
    BizTagStockPath::Entry sourceStock;
    BizTagStockPath::Entry stock;
    std::shared_ptr<TaskVo> task;
    std::optional<QString> materialsSource;  // "D" issued already, "S" from upstream stock
};

struct BizTagActionPlan {
    BizTagStockPath::Entry selectedStock;
    std::vector<BizTagActionOption> options;
    std::optional<std::size_t> recommendedIndex;

    const BizTagActionOption* recommended() const {
        return recommendedIndex ? &options[*recommendedIndex] : nullptr;
    }
    const BizTagActionOption* optionFor(const QString& action) const;
};

// What can be done next with a read tag's quantity, and what is recommended.
class BizTagActionPlanner {
public:
    static std::optional<QString> initialSelectedNodeId(const BizTagVo& tag);
    static BizTagActionPlan build(const BizTagStockPath& path, const std::optional<QString>& selectedNodeId,
                                  const BizTagVo& tag);
};
