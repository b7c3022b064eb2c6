#include "components/desktop/common/select_box_logic.h"

#include <algorithm>

namespace select_box {

QList<SelectBoxItem> defaultItemSorter(const QString& text, const QList<SelectBoxItem>& items) {
    const QString needle = text.trimmed().toLower();
    if (needle.isEmpty())
        return items;
    QList<SelectBoxItem> out;
    for (const SelectBoxItem& item : items)
        if (item.label.toLower().contains(needle))
            out.append(item);
    return out;
}

QList<SelectBoxItem> shownRows(QList<SelectBoxItem> matches, int maxItems,
                               const QList<SelectBoxItem>& controlItems) {
    if (maxItems > 0 && maxItems < matches.size())
        matches.resize(maxItems);
    matches.append(controlItems);
    return matches;
}

int nextHighlight(int current, int count, bool down) {
    if (count <= 0)
        return -1;
    if (current < 0 || current >= count)
        return down ? 0 : count - 1;
    if (down)
        return current + 1 >= count ? 0 : current + 1;
    return current - 1 < 0 ? count - 1 : current - 1;
}

int listMaxHeight(int windowHeight, int bottomInset, int fieldTop, int fieldHeight) {
    return std::clamp(windowHeight - bottomInset - fieldTop - fieldHeight, 0, kMaxListHeight);
}

double listOffsetY(int fieldHeight, bool formMode) {
    return fieldHeight + 0.8 - (formMode ? 18 : 0);
}

int listHeight(int rowCount, int rowHeight, int maxHeight) {
    return std::min(rowCount * rowHeight + 4, maxHeight);
}

TagPlan tagPlan(int valueCount, int maxTags) {
    TagPlan plan;
    plan.shown = std::clamp(maxTags, 0, valueCount);
    if (valueCount > plan.shown)
        plan.countText = QStringLiteral("+%1").arg(valueCount - plan.shown);
    return plan;
}

}  // namespace select_box
