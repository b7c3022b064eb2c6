#include "model/sys/common_page.h"

#include "utils/errors.h"
#include "utils/json_fields.h"

CommonPage CommonPage::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"CommonPage");
    CommonPage page;
    if (const JsonArray* rows = r.arrayAt(u"dataList")) {
        std::vector<JsonObject> list;
        list.reserve(static_cast<size_t>(rows->size()));
        for (const JsonValue& row : *rows) {
            const JsonObject* map = row.asObject();
            if (!map)
                throw FormatException(QStringLiteral("CommonPage.dataList: expected object rows but found ") +
                                      JsonValue::typeName(row.type()));
            list.push_back(*map);
        }
        page.dataList = std::move(list);
    }
    page.begin = r.integer(u"begin").value_or(0);
    page.end = r.integer(u"end").value_or(0);
    page.currentPage = r.integer(u"currentPage").value_or(0);
    page.carrier = r.raw(u"carrier");
    page.pageSize = r.integer(u"pageSize").value_or(20);
    page.currentTotal = r.integer(u"currentTotal").value_or(0);
    page.total = r.integer(u"total").value_or(0);
    page.pageTotal = r.integer(u"pageTotal").value_or(0);
    return page;
}

JsonValue CommonPage::toJson() const {
    JsonObject o;
    if (dataList) {
        JsonArray rows;
        rows.reserve(static_cast<qsizetype>(dataList->size()));
        for (const JsonObject& row : *dataList)
            rows.append(JsonValue(row));
        o.appendUnique(QStringLiteral("dataList"), JsonValue(std::move(rows)));
    } else {
        o.appendUnique(QStringLiteral("dataList"), JsonValue());
    }
    o.appendUnique(QStringLiteral("begin"), begin);
    o.appendUnique(QStringLiteral("end"), end);
    o.appendUnique(QStringLiteral("currentPage"), currentPage);
    o.appendUnique(QStringLiteral("pageSize"), pageSize);
    o.appendUnique(QStringLiteral("currentTotal"), currentTotal);
    o.appendUnique(QStringLiteral("total"), total);
    o.appendUnique(QStringLiteral("pageTotal"), pageTotal);
    o.appendUnique(QStringLiteral("carrier"), carrier);
    return JsonValue(std::move(o));
}

void CommonPage::resetToFirstPage() {
    currentPage = 1;
    begin = 0;
    end = pageSize;
}

void CommonPage::syncPageParameters(qint64 page) {
    currentPage = page;
    begin = (page - 1) * pageSize;
    end = page * pageSize;
}
