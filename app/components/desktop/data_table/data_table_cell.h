#pragma once

#include "components/desktop/data_table/row_button_item.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class QFont;
class QPainter;
class QWidget;

// A stretch of text in a painted cell; with a background it is drawn as a chip.
struct DataCellRun {
    QString text = {};
    QColor color = {};  // invalid: the table's text colour
    QColor background = {};  // valid: a rounded chip behind the text
    int pixelSize = 0;  // 0: the table's font
    int weight = 0;     // 0: the table's weight
    bool strike = false;
    QString toolTip = {};  // shown when the pointer rests on this run
};
using DataCellLine = QList<DataCellRun>;

// What a painted cell shows: a thumbnail, lines of runs stacked and centred, and the row's
// action links with "更多 ▾". The table's delegate draws it; no widget stands behind it.
struct DataCell {
    QList<DataCellLine> lines = {};
    std::optional<QString> picture = std::nullopt;  // a picture path; empty: the default picture
    int pictureSize = 32;
    QList<RowButtonItem> actions = {};
    int maxActions = 2;
    // A press anywhere in the cell (outside its links); given the table's view.
    std::function<void(QWidget* view)> onClick = nullptr;
};

// Where each part of a cell lies inside `rect`.
struct DataCellGeometry {
    QRect picture;
    struct Run {
        int line = 0;
        int index = 0;
        QRect rect;
    };
    QList<Run> runs;
    RowButtonSplit split;
    QList<QRect> links;  // one per split.links
    QRect more;          // empty without a menu
    int contentWidth = 0;
    int textRight = 0;  // text is cut with an ellipsis here
};

inline const QString kDataCellMoreLabel = QStringLiteral("更多 ▾");

DataCellGeometry dataCellGeometry(const DataCell& cell, const QRect& rect, const QFont& font, bool alignRight);
void paintDataCell(QPainter* painter, const DataCell& cell, const DataCellGeometry& geometry, const QFont& font,
                   const QColor& textColor);
// The tooltip of the run under `pos`; empty when there is none.
QString dataCellRunToolTip(const DataCell& cell, const DataCellGeometry& geometry, const QPoint& pos);
