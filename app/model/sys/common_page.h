#pragma once

#include "utils/json_value.h"

#include <optional>
#include <vector>

// The paging record of every server-paged list, request and reply.
class CommonPage {
public:
    std::optional<std::vector<JsonObject>> dataList;
    qint64 begin = 0;
    qint64 end = 0;
    qint64 currentPage = 0;
    JsonValue carrier;  // handed back by the server as it is
    qint64 pageSize = 20;
    qint64 currentTotal = 0;
    qint64 total = 0;
    qint64 pageTotal = 0;

    // Integer keys take any number, truncated; every row must be an object. Throws
    // FormatException for a value of the wrong type.
    static CommonPage fromJson(const JsonValue& json);
    // All nine keys: dataList, begin, end, currentPage, pageSize, currentTotal, total,
    // pageTotal, carrier.
    JsonValue toJson() const;

    // Page 1: begin 0, end = pageSize.
    void resetToFirstPage();
    // currentPage = page, begin = (page - 1) * pageSize, end = page * pageSize.
    void syncPageParameters(qint64 page);
};
