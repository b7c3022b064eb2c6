#pragma once

#include "components/common/machine_status/shelf_tag_lot_aggregator.h"

#include <QMap>
#include <QStringList>
#include <optional>
#include <vector>

class ShelfVo;
struct MachineStatusShelfTagDragPayload;

// Texts of the shelf detail and of the unassigned-tag strip.
class ShelfDetailTexts {
public:
    // The shelf's name, else its id, else "库位".
    static QString shelfTitle(const ShelfVo& shelf);
    // "<lots>批 / <tags>签" of the detail header; the strip's is "<lots>批/<tags>签".
    static QString headerCounter(qint64 lots, qint64 tags);
    static QString stripCounter(qint64 lots, qint64 tags);
    // "- " and the trimmed part name, or empty.
    static QString partSuffix(const ShelfTagLotSummary& lot);
    // Node (not for purchases) and "#" batch, joined with "  ·  ".
    static QString metaText(const ShelfTagLotSummary& lot);
    // "数量未知" without any known quantity, else the total and the unit name.
    static QString lotQuantity(const ShelfTagLotSummary& lot, const QString& unitName);
    // Trimmed tag number, else trimmed card number, else "-".
    static QString tagCode(const BizTagVo& tag);
    // The tag's quantity with its unit name; "数量未知" when it has none or it is zero.
    static QString tagQuantity(const BizTagVo& tag, const QString& unitName);
    // The chooser's tag number: the first present of tag number, card number, id; "未生成编号"
    // when that one is empty.
    static QString chooserTagNumber(const BizTagVo& tag);
    static QString resetConfirmText(qint64 count);
    // "库位“name”" for a named shelf of the list, else "目标库位".
    static QString moveTargetText(const std::vector<ShelfVo>& shelves, const QString& shelfId);
    static QString moveConfirmText(qint64 count, const QString& target);
    // The foreground text while a lot action loads its data.
    static QString resolveLoadingText(const QString& actionKind);
};

// Preconditions and request values of the lot actions.
class ShelfLotActionRules {
public:
    // A quantity change needs the tag's id, number, unit and real amount.
    static bool quantityChangeReady(const BizTagVo& tag);
    // Material issue for a dispatch only when the first tag is in stock.
    static bool dispatchIssuesMaterial(const std::vector<BizTagVo>& tags);
    struct PerTagMove {
        QStringList shelfIds;
        QStringList tagIds;
    };
    // The trimmed ids of the distinct tags in order, each with the shelf the dialog maps it
    // to, or the empty text when it maps it to none.
    static PerTagMove perTagMove(const std::vector<BizTagVo>& distinctTags,
                                 const QMap<QString, std::optional<QString>>& shelfIdsByTagId);
};

// One counted refresh pause per shelf-tag drag: begins when a payload arrives, ends when the
// last one leaves; a payload replacing another keeps the pause.
class ShelfTagDragPauseTracker {
public:
    enum class Change { none, begin, end };
    // What the pause must do for the new payload; `changed` tells whether anything was taken.
    Change update(const std::optional<MachineStatusShelfTagDragPayload>& payload, bool* changed = nullptr);
    bool dragging() const { return _current.has_value(); }
    const std::optional<QStringList>& currentTagIds() const { return _current; }

private:
    std::optional<QStringList> _current;  // tag ids of the payload held
};
