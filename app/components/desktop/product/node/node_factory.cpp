#include "components/desktop/product/node/node_factory.h"

#include "components/desktop/product/node/node_form/node_forms.h"
#include "utils/errors.h"

#include <QWidget>
#include <array>

namespace {

class NodeFactoryEmptyNode final : public NodeDefinition {
public:
    using NodeDefinition::NodeDefinition;
    QWidget* getNodeForm(ProductViewState*, std::shared_ptr<NodeVo>, SaveCallback, QWidget*) const override {
        throw UnsupportedError(QStringLiteral("Unknown node types do not have an editor form."));
    }
};

QSet<int> nodeFactoryRelations(std::initializer_list<NodeCreationRelation> relations) {
    QSet<int> out;
    for (NodeCreationRelation r : relations)
        out.insert(static_cast<int>(r));
    return out;
}

NodeInformation nodeFactoryInfo(const char* label, std::optional<QSet<int>> relations, char32_t icon,
                                bool toolkit, QRgb main, QRgb background) {
    return NodeInformation{QString::fromUtf8(label), std::move(relations),        icon, toolkit,
                           QColor::fromRgba(main),   QColor::fromRgba(background)};
}

// Built once on first use and never changed afterwards.
struct NodeFactoryTable {
    std::array<std::unique_ptr<NodeDefinition>, 6> byType;
    NodeFactoryEmptyNode empty{nodeFactoryInfo("未知", std::nullopt, 0xF62E, true, 0xFF323130, 0xFFC8C6C4)};

    NodeFactoryTable() {
        using R = NodeCreationRelation;
        const QSet<int> notNewPart = nodeFactoryRelations({R::next, R::independent, R::branch, R::previous});
        auto put = [this](NodeType type, NodeInformation info, NodeDefinition::FormBuilder form) {
            byType[static_cast<size_t>(type)] = std::make_unique<NodeDefinition>(std::move(info), form);
        };
        put(NodeType::Purchase,
            nodeFactoryInfo("采购", nodeFactoryRelations({R::newPart, R::branch, R::previous}), 0xE812, false,
                            0xFFF48E37, 0xFFFFEFE2),
            &node_forms::purchase);
        put(NodeType::Production,
            nodeFactoryInfo("加工", std::nullopt, 0xE802, false, 0xFF619CF7, 0xFFE2EDFF),
            &node_forms::production);
        put(NodeType::Outsource, nodeFactoryInfo("委外", notNewPart, 0xE803, false, 0xFF9E6CFD, 0xFFF4EBFE),
            &node_forms::outsource);
        put(NodeType::Assemble, nodeFactoryInfo("组装", notNewPart, 0xE804, false, 0xFF01D04A, 0xFFDEFBE8),
            &node_forms::assemble);
        put(NodeType::Cutting, nodeFactoryInfo("下料", std::nullopt, 0xE811, false, 0xFF1FB2F0, 0xFFE1F7FF),
            &node_forms::cutting);
        put(NodeType::Check, nodeFactoryInfo("检验", notNewPart, 0xF09A, true, 0xFF04D5AE, 0xFFE3FFF5),
            &node_forms::check);
    }
};

const NodeFactoryTable& nodeFactoryTable() {
    static const NodeFactoryTable table;
    return table;
}

}  // namespace

QWidget* NodeDefinition::getNodeForm(ProductViewState* viewState, std::shared_ptr<NodeVo> node,
                                     SaveCallback onSaved, QWidget* parent) const {
    return _form ? _form(viewState, std::move(node), std::move(onSaved), parent) : nullptr;
}

const NodeDefinition& NodeFactory::createNode(std::optional<NodeType> type) {
    const NodeFactoryTable& table = nodeFactoryTable();
    if (!type)
        return table.empty;
    const auto& definition = table.byType[static_cast<size_t>(*type)];
    return definition ? *definition : static_cast<const NodeDefinition&>(table.empty);
}

const NodeDefinition& NodeFactory::createNode(const std::optional<QString>& typeName) {
    if (!typeName)
        return emptyNode();
    return createNode(NodeTypes::byName(*typeName));
}

const NodeDefinition& NodeFactory::emptyNode() {
    return nodeFactoryTable().empty;
}
