#include "model/biz/node_type.h"

const EnumTable<NodeType>& nodeTypes() {
    static const EnumTable<NodeType> table{
        {NodeType::Purchase, QStringLiteral("Purchase"), 0, QStringLiteral("采购")},
        {NodeType::Cutting, QStringLiteral("Cutting"), 1, QStringLiteral("下料")},
        {NodeType::Production, QStringLiteral("Production"), 2, QStringLiteral("加工")},
        {NodeType::Outsource, QStringLiteral("Outsource"), 3, QStringLiteral("委外")},
        {NodeType::Assemble, QStringLiteral("Assemble"), 4, QStringLiteral("组装")},
        {NodeType::Check, QStringLiteral("Check"), 5, QStringLiteral("检验")},
    };
    return table;
}

std::optional<NodeType> NodeTypes::byName(QStringView name) {
    return nodeTypes().fromName(name);
}

QString NodeTypes::toString(NodeType value) {
    return QStringLiteral("NodeType.") + nodeTypes().name(value);
}
