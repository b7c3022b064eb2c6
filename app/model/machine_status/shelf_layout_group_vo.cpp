#include "model/machine_status/shelf_layout_group_vo.h"

#include "utils/json_fields.h"

ShelfLayoutGroupVo ShelfLayoutGroupVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"ShelfLayoutGroupVo");
    ShelfLayoutGroupVo g;
    g.id = r.string(u"id");
    g.tenantId = r.integer(u"tenantId");
    g.factoryAreaId = r.string(u"factoryAreaId");
    g.warehsId = r.string(u"warehsId");
    g.name = r.string(u"name");
    g.prefix = r.string(u"prefix");
    g.layoutX = r.number(u"layoutX");
    g.layoutY = r.number(u"layoutY");
    g.layoutWidth = r.number(u"layoutWidth");
    g.layoutHeight = r.number(u"layoutHeight");
    g.columnCount = r.integer(u"columnCount").value_or(1);
    g.rowCount = r.integer(u"rowCount").value_or(1);
    g.startColumn = r.integer(u"startColumn").value_or(1);
    g.startRow = r.integer(u"startRow").value_or(1);
    g.reverseColumns = r.boolean(u"reverseColumns").value_or(false);
    g.reverseRows = r.boolean(u"reverseRows").value_or(false);
    g.rowFirst = r.boolean(u"rowFirst").value_or(false);
    g.cellGap = r.number(u"cellGap");
    g.orderby = r.integer(u"orderby");
    g.sts = r.string(u"sts");
    return g;
}

JsonValue ShelfLayoutGroupVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("factoryAreaId"), factoryAreaId);
    w.put(QStringLiteral("warehsId"), warehsId);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("prefix"), prefix);
    w.put(QStringLiteral("layoutX"), layoutX);
    w.put(QStringLiteral("layoutY"), layoutY);
    w.put(QStringLiteral("layoutWidth"), layoutWidth);
    w.put(QStringLiteral("layoutHeight"), layoutHeight);
    w.putValue(QStringLiteral("columnCount"), columnCount);
    w.putValue(QStringLiteral("rowCount"), rowCount);
    w.putValue(QStringLiteral("startColumn"), startColumn);
    w.putValue(QStringLiteral("startRow"), startRow);
    w.putValue(QStringLiteral("reverseColumns"), reverseColumns);
    w.putValue(QStringLiteral("reverseRows"), reverseRows);
    w.putValue(QStringLiteral("rowFirst"), rowFirst);
    w.put(QStringLiteral("cellGap"), cellGap);
    w.put(QStringLiteral("orderby"), orderby);
    w.put(QStringLiteral("sts"), sts);
    return w.toValue();
}
