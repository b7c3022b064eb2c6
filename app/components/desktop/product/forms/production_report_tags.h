#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BizTagVo;
class LocalUnitBloc;
class StockAllocationVo;
class StockVo;

// The production report's tags: the report's count taken from the tags as first read, and
// that count spread over them again.
class ProductionReportSourceTags {
public:
    // The binder's copy of a tag as it first read it, or null.
    using FirstReadCopy = std::function<BizTagRef(const QString& tagKey)>;
    // Whether a bound tag's quantity may be read (not waiting to be typed again).
    using Readable = std::function<bool(const BizTagRef& tag)>;

    struct Form {
        std::shared_ptr<const StockVo> node;
        std::vector<std::shared_ptr<StockVo>> materials;
        const LocalUnitBloc* units = nullptr;
        FirstReadCopy firstRead;
        Readable readable;
    };

    explicit ProductionReportSourceTags(Form form);

    // A reference copy of the first read tag with only what a new tag may inherit.
    static BizTagVo primaryTagOf(const BizTagVo& tag);

    // The tags read before the form opened: they bind to the report and may set its count.
    void takePresetTags(StockAllocationVo& record, const BizTagList& presetTags);
    // Keeps a first copy of every tag not seen yet; an entry is never replaced.
    void remember(const BizTagList& tags);
    const QHash<QString, BizTagVo>& remembered() const { return _remembered; }

    // The count the tags of one material node make; whether the record changed.
    bool takeReportTarget(StockAllocationVo& record, const BizTagList& tags);
    // The total of task tags; whether the record changed.
    bool takeTaskTagTotal(StockAllocationVo& record, const BizTagList& tags);
    // After the binder appended a tag.
    bool tagAppended(StockAllocationVo& record, const BizTagList& tags);
    // The binder's new list; the task id found on it when it differs from the record's.
    std::optional<QString> tagsChanged(StockAllocationVo& record, const BizTagList& tags);
    // Spreads a total evenly over the tags in the record's unit.
    void spread(const StockAllocationVo& record, const BizTagList& tags, const Decimal& total) const;
    // Label copies carrying the report's batch.
    static std::vector<BizTagVo> labelCopies(const StockAllocationVo& record, const BizTagList& tags);

    void setMaterials(std::vector<std::shared_ptr<StockVo>> materials) {
        _form.materials = std::move(materials);
    }

private:
    std::optional<QString> reportUnit(const StockAllocationVo& record) const;
    BizTagList readableOf(const BizTagList& tags) const;
    // The tags' base amounts summed, in the record's unit; none when a tag is of another base unit.
    std::optional<Decimal> sameUnitTotal(const StockAllocationVo& record, const BizTagList& tags) const;
    void setTarget(StockAllocationVo& record, const BizTagList& tags, const Decimal& target) const;

    Form _form;
    QHash<QString, BizTagVo> _remembered;
};
