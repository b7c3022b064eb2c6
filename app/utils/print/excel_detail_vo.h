#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>
#include <vector>

// One column of a list's export configuration.
class ExcelExtDetailVo {
public:
    qint64 id = 0;
    qint64 excelId = 0;
    QString name;  // header text
    // Dotted path into the row ("customer.name"); none for a computed column.
    std::optional<QString> prop;
    std::optional<QString> secProp;
    std::optional<QString> memo;
    // With prop: "decimal" marks a decimal column. Without: the expression computing the cell.
    QString type;
    std::optional<QString> notNull;
    qint64 orderby = 0;
    std::optional<qint64> columnWidth;

    static ExcelExtDetailVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ExcelExtDetailVo&) const = default;
};

// A list's export configuration, fetched by its id (equal to the list's profile number).
class ExcelDetailVo {
public:
    qint64 id = 0;
    QString name;
    qint64 mode = 0;
    QString url;
    std::optional<QString> templateFileId;
    std::vector<ExcelExtDetailVo> excelExtList;

    static ExcelDetailVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ExcelDetailVo&) const = default;
};
