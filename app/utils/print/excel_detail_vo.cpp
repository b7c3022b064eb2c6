#include "utils/print/excel_detail_vo.h"

#include "utils/errors.h"

namespace {

const JsonValue& excelDetailRequired(const JsonObject& o, QStringView key, QStringView record) {
    const JsonValue* v = o.find(key);
    if (!v || v->isNull())
        throw FormatException(record.toString() + QStringLiteral(": missing ") + key.toString());
    return *v;
}

qint64 excelDetailInteger(const JsonValue& v) {
    return v.toNumber().toInt();
}

std::optional<QString> excelDetailText(const JsonObject& o, QStringView key) {
    const JsonValue* v = o.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    return v->toString();
}

JsonValue excelDetailOptional(const std::optional<QString>& v) {
    return v ? JsonValue(*v) : JsonValue();
}

}  // namespace

ExcelExtDetailVo ExcelExtDetailVo::fromJson(const JsonValue& json) {
    const JsonObject& o = json.toObject();
    ExcelExtDetailVo vo;
    vo.id = excelDetailInteger(excelDetailRequired(o, u"id", u"ExcelExtDetailVo"));
    vo.excelId = excelDetailInteger(excelDetailRequired(o, u"excelId", u"ExcelExtDetailVo"));
    vo.name = excelDetailRequired(o, u"name", u"ExcelExtDetailVo").toString();
    vo.prop = excelDetailText(o, u"prop");
    vo.secProp = excelDetailText(o, u"secProp");
    vo.memo = excelDetailText(o, u"memo");
    vo.type = excelDetailText(o, u"type").value_or(QString());
    vo.notNull = excelDetailText(o, u"notNull");
    vo.orderby = excelDetailInteger(excelDetailRequired(o, u"orderby", u"ExcelExtDetailVo"));
    if (const JsonValue* w = o.find(u"columnWidth"); w && !w->isNull())
        vo.columnWidth = excelDetailInteger(*w);
    return vo;
}

JsonValue ExcelExtDetailVo::toJson() const {
    JsonObject o;
    o.appendUnique(QStringLiteral("id"), id);
    o.appendUnique(QStringLiteral("excelId"), excelId);
    o.appendUnique(QStringLiteral("name"), name);
    o.appendUnique(QStringLiteral("prop"), excelDetailOptional(prop));
    o.appendUnique(QStringLiteral("secProp"), excelDetailOptional(secProp));
    o.appendUnique(QStringLiteral("memo"), excelDetailOptional(memo));
    o.appendUnique(QStringLiteral("type"), type);
    o.appendUnique(QStringLiteral("notNull"), excelDetailOptional(notNull));
    o.appendUnique(QStringLiteral("orderby"), orderby);
    if (columnWidth)
        o.appendUnique(QStringLiteral("columnWidth"), *columnWidth);
    return o;
}

ExcelDetailVo ExcelDetailVo::fromJson(const JsonValue& json) {
    const JsonObject& o = json.toObject();
    ExcelDetailVo vo;
    vo.id = excelDetailInteger(excelDetailRequired(o, u"id", u"ExcelDetailVo"));
    vo.name = excelDetailRequired(o, u"name", u"ExcelDetailVo").toString();
    vo.mode = excelDetailInteger(excelDetailRequired(o, u"mode", u"ExcelDetailVo"));
    vo.url = excelDetailRequired(o, u"url", u"ExcelDetailVo").toString();
    vo.templateFileId = excelDetailText(o, u"templateFileId");
    for (const JsonValue& column : excelDetailRequired(o, u"excelExtList", u"ExcelDetailVo").toArray())
        vo.excelExtList.push_back(ExcelExtDetailVo::fromJson(column));
    return vo;
}

JsonValue ExcelDetailVo::toJson() const {
    JsonObject o;
    o.appendUnique(QStringLiteral("id"), id);
    o.appendUnique(QStringLiteral("name"), name);
    o.appendUnique(QStringLiteral("mode"), mode);
    o.appendUnique(QStringLiteral("url"), url);
    o.appendUnique(QStringLiteral("templateFileId"), excelDetailOptional(templateFileId));
    JsonArray columns;
    for (const ExcelExtDetailVo& column : excelExtList)
        columns.append(column.toJson());
    o.appendUnique(QStringLiteral("excelExtList"), columns);
    return o;
}
