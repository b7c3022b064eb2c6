#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BizTagBinderController;
class StockAllocationVo;

// One allocation row of a multi-row stock form with its tag binder.
struct BizTagAllocationScanTarget {
    std::shared_ptr<StockAllocationVo> allocation;
    BizTagBinderController* binder = nullptr;
    // Empty: any status.
    QStringList allowedSourceStatuses;

    // What the row expects of a source tag.
    BizTagVo expectedSourceTag() const;
    bool matchesTag(const BizTagVo& tag) const;
    bool matchesSourceTag(const BizTagVo& tag) const;
    void applyTagBatchIfEmpty(const BizTagVo& tag) const;
};

struct BizTagAllocationScanResult {
    int rowIndex = -1;
    bool matchedAsSource = false;
};

// Puts a scanned card on the right row of a multi-row form: the row holding it, the row
// expecting it, the row of its node, or the selected row.
class BizTagAllocationScanCoordinator {
public:
    struct Options {
        std::optional<int> selectedIndex;
        std::function<void(int index)> onSelect;
        std::function<void(const BizTagAllocationScanResult& result)> onTagBound;
        bool matchSourceTags = false;
        bool matchMaterialNodes = false;
        bool rejectForeignCards = false;
    };

    BizTagAllocationScanCoordinator(std::vector<BizTagAllocationScanTarget> rows, Options options);

    // True when the card was handled (bound, or refused with a message); false without rows.
    QCoro::Task<bool> handleScannedCard(QString text);
    void select(int index);
    void applyContextsBeforeSave();

private:
    bool validIndex(std::optional<int> index) const;
    void bindToRow(int index, const BizTagRef& tag, const std::optional<BizTagVo>& reference,
                   bool matchedAsSource);

    std::vector<BizTagAllocationScanTarget> _rows;
    Options _options;
};
