#pragma once

#include "utils/json_value.h"
#include "utils/linked_hash_map.h"

#include <QString>
#include <optional>
#include <vector>

// One entry of a server dictionary (a code table).
class DictionaryVo {
public:
    // the code as stored in business records
    QString value;
    // display text
    std::optional<QString> text;
    // style class name for the code, such as "font-gray"
    std::optional<QString> webClass;
    // display order
    std::optional<qint64> orderby;

    static DictionaryVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};

// The entries of one server dictionary by code, in the server's order.
using DictionaryEntries = LinkedHashMap<DictionaryVo>;
