#pragma once

#include "utils/enum_table.h"

#include <QString>
#include <optional>

// The kind of a product node (a node record's "type"). The name is the wire code,
// compared with exact case; the label is the display name of the node definition.
enum class NodeType { Purchase, Cutting, Production, Outsource, Assemble, Check };

const EnumTable<NodeType>& nodeTypes();

class NodeTypes {
public:
    // Nothing for a text that is no value's name.
    static std::optional<NodeType> byName(QStringView name);
    // "NodeType." followed by the name.
    static QString toString(NodeType value);
};
