#pragma once

#include "model/basic/local/machine_vo.h"
#include "model/basic/local/shelf_vo.h"
#include "model/machine_status/machine_area_layout_vo.h"
#include "model/machine_status/machine_area_region_vo.h"
#include "model/machine_status/shelf_layout_group_vo.h"

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

// Unsaved layout edits carried over the board reload that follows a shelf or shelf-group form
// save: merged into the fresh records, and the board stays dirty only while the result still
// differs from the server's layout.
struct MachineStatusLayoutDraft {
    MachineAreaLayoutVo areaLayout;
    std::vector<MachineAreaRegionVo> areaRegions;
    std::vector<MachineVo> machines;
    std::vector<ShelfLayoutGroupVo> shelfLayoutGroups;
    std::vector<ShelfVo> shelves;
    // Trimmed ids whose form was just saved: the form's values win over the draft's.
    QSet<QString> formSavedShelfIds;
    QSet<QString> formSavedShelfLayoutGroupIds;

    // Trimmed, non-blank ids.
    static QSet<QString> normalizeIdSet(const std::vector<std::optional<QString>>& ids);

    // Fresh groups with the draft's edits (unclamped). A form-saved group keeps its fresh values
    // but takes the draft's position.
    std::vector<ShelfLayoutGroupVo> mergeShelfLayoutGroups(
        const std::vector<ShelfLayoutGroupVo>& fresh) const;
    // Fresh shelves with the draft's edits (unclamped); shelves of form-saved groups are the
    // fresh ones.
    std::vector<ShelfVo> mergeShelves(const std::vector<ShelfVo>& fresh) const;
};

// Layout signatures: the fields a layout save sends or that place an item, as texts.
class MachineStatusLayoutSignatures {
public:
    // Empty for none; "Infinity", "-Infinity" or "NaN"; else fixed-point with four decimals.
    static QString doubleKey(std::optional<double> value);
    static QString areaLayout(const MachineAreaLayoutVo& layout);
    // Key (trimmed id, else "index:" and the position) → signature.
    using Map = std::vector<std::pair<QString, QString>>;
    static Map regions(const std::vector<MachineAreaRegionVo>& regions);
    static Map machines(const std::vector<MachineVo>& machines);
    static Map shelfLayoutGroups(const std::vector<ShelfLayoutGroupVo>& groups);
    // Only shelves without a group; the index counts among those.
    static Map standaloneShelves(const std::vector<ShelfVo>& shelves);
    static bool same(const Map& a, const Map& b);

    struct Side {
        const MachineAreaLayoutVo& areaLayout;
        const std::vector<MachineAreaRegionVo>& regions;
        const std::vector<MachineVo>& machines;
        const std::vector<ShelfLayoutGroupVo>& groups;
        const std::vector<ShelfVo>& shelves;
    };
    // Whether the edited side differs from the server's, compared in save order.
    static bool hasLayoutChanges(const Side& edited, const Side& fresh);
};
