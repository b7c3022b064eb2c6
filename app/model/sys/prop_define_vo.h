#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>
#include <vector>

// The definition of one custom property of a business object.
class PropDefineVo {
public:
    std::optional<qint64> id;
    // where the property belongs, such as "item_content"
    QString location;
    // label
    QString vname;
    // the property's key
    QString prop;
    std::optional<QString> valueProp;
    // number, decimal, weight, text, localVo or dictionary
    QString propType;
    // dictionary key or local-dictionary namespace
    std::optional<QString> parameter;
    std::optional<QString> secProp;
    std::optional<QString> secValueProp;
    bool required;
    bool search;
    bool form;
    bool list;
    std::optional<double> width;
    std::optional<double> listWidth;

    static PropDefineVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
