#include "components/common/machine_status/machine_status_layout_draft.h"

#include <QHash>
#include <QStringList>
#include <cmath>

namespace {

QString machineStatusLayoutDraftTrimmedId(const std::optional<QString>& id) {
    return id ? id->trimmed() : QString();
}

QString machineStatusLayoutDraftText(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

template <class T, class Sign>
MachineStatusLayoutSignatures::Map machineStatusLayoutDraftSign(const std::vector<T>& list, Sign sign) {
    MachineStatusLayoutSignatures::Map out;
    qsizetype index = 0;
    for (const T& item : list) {
        const QString id = machineStatusLayoutDraftTrimmedId(item.id);
        out.emplace_back(id.isEmpty() ? QStringLiteral("index:") + QString::number(index) : id, sign(item));
        ++index;
    }
    return out;
}

}  // namespace

QSet<QString> MachineStatusLayoutDraft::normalizeIdSet(const std::vector<std::optional<QString>>& ids) {
    QSet<QString> out;
    for (const std::optional<QString>& id : ids) {
        const QString trimmed = machineStatusLayoutDraftTrimmedId(id);
        if (!trimmed.isEmpty())
            out.insert(trimmed);
    }
    return out;
}

std::vector<ShelfLayoutGroupVo> MachineStatusLayoutDraft::mergeShelfLayoutGroups(
    const std::vector<ShelfLayoutGroupVo>& fresh) const {
    std::vector<ShelfLayoutGroupVo> out = fresh;
    QHash<QString, std::size_t> at;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const QString id = machineStatusLayoutDraftTrimmedId(out[i].id);
        if (!id.isEmpty())
            at.insert(id, i);
    }
    for (const ShelfLayoutGroupVo& group : shelfLayoutGroups) {
        const QString id = machineStatusLayoutDraftTrimmedId(group.id);
        if (id.isEmpty())
            continue;
        const auto found = at.constFind(id);
        if (!formSavedShelfLayoutGroupIds.contains(id)) {
            if (found != at.cend()) {
                out[*found] = group;
            } else {
                at.insert(id, out.size());
                out.push_back(group);
            }
        } else if (found != at.cend()) {
            // The form's values win; the unsaved drag position survives.
            out[*found].layoutX = group.layoutX;
            out[*found].layoutY = group.layoutY;
        }
    }
    return out;
}

std::vector<ShelfVo> MachineStatusLayoutDraft::mergeShelves(const std::vector<ShelfVo>& fresh) const {
    std::vector<ShelfVo> out = fresh;
    QHash<QString, std::size_t> at;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const QString id = machineStatusLayoutDraftTrimmedId(out[i].id);
        if (!id.isEmpty())
            at.insert(id, i);
    }
    for (const ShelfVo& shelf : shelves) {
        const QString id = machineStatusLayoutDraftTrimmedId(shelf.id);
        if (id.isEmpty())
            continue;
        // The group form decided about its shelves.
        if (formSavedShelfLayoutGroupIds.contains(machineStatusLayoutDraftTrimmedId(shelf.layoutGroupId)))
            continue;
        const auto found = at.constFind(id);
        if (found == at.cend()) {
            if (!formSavedShelfIds.contains(id)) {
                at.insert(id, out.size());
                out.push_back(shelf);
            }
            continue;
        }
        ShelfVo& current = out[*found];
        const QString freshGroup = machineStatusLayoutDraftTrimmedId(current.layoutGroupId);
        if (!formSavedShelfIds.contains(id)) {
            if (freshGroup.isEmpty() || !formSavedShelfLayoutGroupIds.contains(freshGroup))
                current = shelf;
        } else if (freshGroup.isEmpty()) {
            current.layoutX = shelf.layoutX;
            current.layoutY = shelf.layoutY;
        }
    }
    return out;
}

QString MachineStatusLayoutSignatures::doubleKey(std::optional<double> value) {
    if (!value)
        return {};
    if (std::isnan(*value))
        return QStringLiteral("NaN");
    if (std::isinf(*value))
        return *value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return QString::number(*value, 'f', 4);
}

QString MachineStatusLayoutSignatures::areaLayout(const MachineAreaLayoutVo& layout) {
    return QStringList{machineStatusLayoutDraftText(layout.factoryAreaId), doubleKey(layout.canvasWidth),
                       doubleKey(layout.canvasHeight), layout.gateDirection.trimmed()}
        .join(QLatin1Char('|'));
}

MachineStatusLayoutSignatures::Map MachineStatusLayoutSignatures::regions(
    const std::vector<MachineAreaRegionVo>& regions) {
    return machineStatusLayoutDraftSign(regions, [](const MachineAreaRegionVo& r) {
        return QStringList{machineStatusLayoutDraftText(r.factoryAreaId),
                           machineStatusLayoutDraftText(r.name),
                           doubleKey(r.layoutX),
                           doubleKey(r.layoutY),
                           doubleKey(r.layoutWidth),
                           doubleKey(r.layoutHeight),
                           machineStatusLayoutDraftText(r.colorHex),
                           r.orderby ? QString::number(*r.orderby) : QString()}
            .join(QLatin1Char('|'));
    });
}

MachineStatusLayoutSignatures::Map MachineStatusLayoutSignatures::machines(
    const std::vector<MachineVo>& machines) {
    return machineStatusLayoutDraftSign(machines, [](const MachineVo& m) {
        return QStringList{machineStatusLayoutDraftText(m.factoryAreaId),
                           machineStatusLayoutDraftText(m.machineTypeId), doubleKey(m.layoutX),
                           doubleKey(m.layoutY)}
            .join(QLatin1Char('|'));
    });
}

MachineStatusLayoutSignatures::Map MachineStatusLayoutSignatures::shelfLayoutGroups(
    const std::vector<ShelfLayoutGroupVo>& groups) {
    return machineStatusLayoutDraftSign(groups, [](const ShelfLayoutGroupVo& g) {
        return QStringList{machineStatusLayoutDraftText(g.factoryAreaId), doubleKey(g.layoutX),
                           doubleKey(g.layoutY), doubleKey(g.layoutWidth), doubleKey(g.layoutHeight)}
            .join(QLatin1Char('|'));
    });
}

MachineStatusLayoutSignatures::Map MachineStatusLayoutSignatures::standaloneShelves(
    const std::vector<ShelfVo>& shelves) {
    std::vector<ShelfVo> standalone;
    for (const ShelfVo& shelf : shelves) {
        if (machineStatusLayoutDraftTrimmedId(shelf.layoutGroupId).isEmpty())
            standalone.push_back(shelf);
    }
    return machineStatusLayoutDraftSign(standalone, [](const ShelfVo& s) {
        return QStringList{machineStatusLayoutDraftText(s.factoryAreaId), doubleKey(s.layoutX),
                           doubleKey(s.layoutY), doubleKey(s.layoutWidth), doubleKey(s.layoutHeight)}
            .join(QLatin1Char('|'));
    });
}

bool MachineStatusLayoutSignatures::same(const Map& a, const Map& b) {
    if (a.size() != b.size())
        return false;
    QHash<QString, QString> other;
    for (const auto& [key, text] : b)
        other.insert(key, text);
    for (const auto& [key, text] : a) {
        const auto found = other.constFind(key);
        if (found == other.cend() || *found != text)
            return false;
    }
    return true;
}

bool MachineStatusLayoutSignatures::hasLayoutChanges(const Side& edited, const Side& fresh) {
    return areaLayout(edited.areaLayout) != areaLayout(fresh.areaLayout) ||
           !same(regions(edited.regions), regions(fresh.regions)) ||
           !same(machines(edited.machines), machines(fresh.machines)) ||
           !same(shelfLayoutGroups(edited.groups), shelfLayoutGroups(fresh.groups)) ||
           !same(standaloneShelves(edited.shelves), standaloneShelves(fresh.shelves));
}
