#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

// What an action row's action hands back: the value chosen and, for a master-data record,
// its display name (empty for other values).
struct SelectBoxActionResult {
    QVariant value;
    QString recordName;
};

// One row of a select box. Items with no value are control items (create, modify, more).
struct SelectBoxItem {
    using Action = std::function<QCoro::Task<std::optional<SelectBoxActionResult>>(QString typed)>;

    SelectBoxItem() = default;
    SelectBoxItem(std::optional<QVariant> value, QString label)
        : value(std::move(value)), label(std::move(label)) {}

    std::optional<QVariant> value;
    QString label;
    // Row view replacing the plain label; built each time the row is shown.
    std::function<QWidget*(QWidget* parent)> child;
    bool selected = false;
    Action action;
    // The keyboard highlight; only the box sets it.
    bool highlighted = false;

    // Two items are the same item when their values are equal.
    friend bool operator==(const SelectBoxItem& a, const SelectBoxItem& b) { return a.value == b.value; }
};

enum class SelectBoxChangeReason { typed, cleared, chosen };

namespace select_box {

// The items whose label contains the trimmed text, ignoring case, in their order; all items
// for a blank text.
QList<SelectBoxItem> defaultItemSorter(const QString& text, const QList<SelectBoxItem>& items);

// The rows the list shows: the matches cut to `maxItems` (0 or less: no cap), then the
// control items.
QList<SelectBoxItem> shownRows(QList<SelectBoxItem> matches, int maxItems,
                               const QList<SelectBoxItem>& controlItems);

// The keyboard highlight after Down (`down`) or Up from `current` (-1: none) over `count`
// rows; wraps at both ends.
int nextHighlight(int current, int count, bool down);

// The list is never taller than this.
inline constexpr int kMaxListHeight = 380;
// The room under a field for its list, clamped to 0 … kMaxListHeight.
int listMaxHeight(int windowHeight, int bottomInset, int fieldTop, int fieldHeight);
// The list's top relative to the field's top: just under it (18 higher in form mode, where
// the field carries its error line).
double listOffsetY(int fieldHeight, bool formMode);
// Rows times row height plus the 4 below the last row, at most `maxHeight`.
int listHeight(int rowCount, int rowHeight, int maxHeight);
// The tags of a multiple box: how many value tags show and what the count tag reads
// (empty when none).
struct TagPlan {
    int shown = 0;
    QString countText;
};
TagPlan tagPlan(int valueCount, int maxTags);

}  // namespace select_box
